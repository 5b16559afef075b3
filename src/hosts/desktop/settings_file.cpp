/*
 * Settles the two forenames of a run by starting from the built-in configuration and overwriting
 * it only after a source has been parsed without error. A fault therefore returns the built-in
 * pair whole, never a mixture.
 */
#include "hosts/desktop/settings_file.h"

#include "shell/names.h"
#include "shell/settings.h"

namespace pobo::desktop {

ProgramConfig config_for_run(const std::optional<std::string>& names_option,
                             const std::string& path, std::string& problem) {
    ProgramConfig config = ProgramConfig::built_in();
    problem.clear();
    std::optional<Forenames> names;
    // The option shuts out the file even when its own text is faulty or empty; the file is then
    // not read at all.
    if (names_option) {
        Forenames given;
        std::string error;
        if (!split_forenames(*names_option, Capitals::kMake, given, error)) {
            problem = "--names: " + error + "; playing with the built-in names";
            return config;
        }
        names = given;
    } else if (!path.empty()) {
        std::string text;
        std::string error;
        Settings settings;
        switch (read_settings_file(path, text, error)) {
            case SettingsRead::kMissing:
                // Having no file is normal, so problem stays empty.
                break;
            case SettingsRead::kFailed:
                problem = error + "; playing with the built-in names";
                return config;
            case SettingsRead::kRead:
                if (!parse_settings(text, settings, error)) {
                    problem = path + ", " + error + "; playing with the built-in names";
                    return config;
                }
                names = settings.names;
                break;
        }
    }
    // Still unset when there was no source, or when the file parsed but held no names.
    if (names) {
        config.forename_1 = names->first;
        config.forename_2 = names->second;
    }
    return config;
}

}  // namespace pobo::desktop
