// Where the settings file lives on Windows: %APPDATA%\Pobo Klimpa\settings,
// the user's roaming application folder, as UTF-8.
#include <shlobj.h>
#include <windows.h>

#include "hosts/desktop/settings_file.h"

namespace pobo::desktop {

const char* const kSettingsPlace = "%APPDATA%\\Pobo Klimpa\\settings";

std::string settings_path() {
    // Starts as null so that the free at the end has a valid argument if the lookup fails.
    PWSTR folder = nullptr;
    std::string path;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK) {
        const std::wstring wide = std::wstring(folder) + L"\\Pobo Klimpa\\settings";
        // This first call only measures. The length -1 counts the closing zero too, so 1 means
        // empty text and 0 a failure; both leave path empty.
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (bytes > 1) {
            path.resize(static_cast<std::size_t>(bytes));
            WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, path.data(), bytes, nullptr, nullptr);
            // Drops that closing zero, which std::string keeps by itself.
            path.resize(static_cast<std::size_t>(bytes - 1));
        }
    }
    CoTaskMemFree(folder);
    return path;
}

}  // namespace pobo::desktop
