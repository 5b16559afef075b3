/*
 * Reads the settings text line by line into a copy of the caller's settings, and hands the copy
 * back only once the last line has passed.
 */
#include "shell/settings.h"

namespace pobo {

bool parse_settings(const std::string& text, Settings& settings, std::string& error) {
    // Starting from the caller's values keeps the names already there when the text sets none.
    Settings read = settings;
    std::size_t line_start = 0;
    for (int line_number = 1; line_start < text.size(); ++line_number) {
        std::size_t line_end = text.find('\n', line_start);
        if (line_end == std::string::npos) line_end = text.size();
        const std::string line = trim_blanks(text.substr(line_start, line_end - line_start));
        // Moved on before the skip below, or a blank line would be read again for ever. After a
        // last line without a newline it is text.size() + 1, which ends the loop.
        line_start = line_end + 1;
        const std::string where = "line " + std::to_string(line_number) + ": ";
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            error = where + "not a setting (write key = value): " + quoted_for_message(line);
            return false;
        }
        const std::string key = trim_blanks(line.substr(0, equals));
        const std::string value = trim_blanks(line.substr(equals + 1));
        if (key != "names") {
            error = where + "unknown setting " + quoted_for_message(key) +
                    " (the one setting is names)";
            return false;
        }
        Forenames names;
        std::string problem;
        if (!split_forenames(value, Capitals::kMake, names, problem)) {
            error = where + "names: " + problem;
            return false;
        }
        // A later names line replaces an earlier one.
        read.names = names;
    }
    settings = read;
    return true;
}

}  // namespace pobo
