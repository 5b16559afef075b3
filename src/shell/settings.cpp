#include "shell/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pobo {

bool parse_settings(const std::string& text, Settings& settings, std::string& error) {
    Settings read = settings;
    std::size_t line_start = 0;
    for (int line_number = 1; line_start < text.size(); ++line_number) {
        std::size_t line_end = text.find('\n', line_start);
        if (line_end == std::string::npos) line_end = text.size();
        const std::string line = trim_blanks(text.substr(line_start, line_end - line_start));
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
        read.names = names;
    }
    settings = read;
    return true;
}

std::string settings_path() {
    // The XDG base directory rule: a relative XDG_CONFIG_HOME is ignored.
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (config_home != nullptr && config_home[0] == '/') {
        return std::string(config_home) + "/pobo-klimpa/settings";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.config/pobo-klimpa/settings";
    return "";
}

SettingsRead read_settings_file(const std::string& path, std::string& text, std::string& error) {
    // Non-blocking, so that a named pipe in its place cannot hold the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return SettingsRead::kMissing;
        error = path + " cannot be read: " + std::strerror(errno);
        return SettingsRead::kFailed;
    }
    struct stat info {};
    SettingsRead result = SettingsRead::kFailed;
    if (::fstat(fd, &info) != 0) {
        error = path + " cannot be read: " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = path + " is not a plain file";
    } else if (static_cast<std::size_t>(info.st_size) > kMaxSettingsBytes) {
        error = path + " is larger than " + std::to_string(kMaxSettingsBytes) +
                " bytes: not a settings file";
    } else {
        // One byte more than allowed, in case it grew since fstat.
        std::string read(kMaxSettingsBytes + 1, '\0');
        std::size_t have = 0;
        int read_errno = 0;
        while (have < read.size()) {
            const ssize_t got = ::read(fd, &read[have], read.size() - have);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) read_errno = errno;
            if (got <= 0) break;
            have += static_cast<std::size_t>(got);
        }
        if (read_errno != 0) {
            error = path + " cannot be read: " + std::strerror(read_errno);
        } else if (have > kMaxSettingsBytes) {
            error = path + " is larger than " + std::to_string(kMaxSettingsBytes) +
                    " bytes: not a settings file";
        } else {
            read.resize(have);
            text = read;
            result = SettingsRead::kRead;
        }
    }
    ::close(fd);
    return result;
}

ProgramConfig config_for_run(const std::optional<std::string>& names_option,
                             const std::string& path, std::string& problem) {
    ProgramConfig config = ProgramConfig::built_in();
    problem.clear();
    std::optional<Forenames> names;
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
    if (names) {
        config.forename_1 = names->first;
        config.forename_2 = names->second;
    }
    return config;
}

}  // namespace pobo
