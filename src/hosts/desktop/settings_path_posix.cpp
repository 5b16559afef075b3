// Where the settings file lives on Linux and the BSDs.
#include <cstdlib>

#include "hosts/desktop/settings_file.h"

namespace pobo::desktop {

const char* const kSettingsPlace =
    "$XDG_CONFIG_HOME/pobo-klimpa/settings, else ~/.config/pobo-klimpa/settings";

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

}  // namespace pobo::desktop
