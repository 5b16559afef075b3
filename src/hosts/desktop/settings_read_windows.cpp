// Reading the settings file with Windows' own calls: the path is UTF-8
// (a user name may hold any letter), and what stands in its place (a
// folder, a device, a pipe) is refused without waiting.
#include <windows.h>

#include "hosts/desktop/settings_file.h"

namespace pobo::desktop {

namespace {

std::wstring wide_path(const std::string& path) {
    const int count = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (count <= 1) return L"";
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), count);
    wide.resize(static_cast<std::size_t>(count - 1));
    return wide;
}

// The system's own words for an error, on one line.
std::string error_text(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string line = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' ||
                             line.back() == '.')) {
        line.pop_back();
    }
    return line;
}

std::string too_large(const std::string& path) {
    return path + " is larger than " + std::to_string(kMaxSettingsBytes) +
           " bytes: not a settings file";
}

}  // namespace

SettingsRead read_settings_file(const std::string& path, std::string& text, std::string& error) {
    const std::wstring wide = wide_path(path);
    // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS, so a folder is
    // told apart by its attributes first.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return SettingsRead::kMissing;
        }
        error = path + " cannot be read: " + error_text(code);
        return SettingsRead::kFailed;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = path + " is not a plain file";
        return SettingsRead::kFailed;
    }
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = path + " cannot be read: " + error_text(GetLastError());
        return SettingsRead::kFailed;
    }
    SettingsRead result = SettingsRead::kFailed;
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK) {
        error = path + " is not a plain file";
    } else if (GetFileSizeEx(file, &size) == 0) {
        error = path + " cannot be read: " + error_text(GetLastError());
    } else if (static_cast<unsigned long long>(size.QuadPart) > kMaxSettingsBytes) {
        error = too_large(path);
    } else {
        // One byte more than allowed, in case it grew since its size was read.
        std::string read(kMaxSettingsBytes + 1, '\0');
        std::size_t have = 0;
        DWORD read_error = 0;
        while (have < read.size()) {
            DWORD got = 0;
            if (ReadFile(file, &read[have], static_cast<DWORD>(read.size() - have), &got,
                         nullptr) == 0) {
                read_error = GetLastError();
                break;
            }
            if (got == 0) break;
            have += got;
        }
        if (read_error != 0) {
            error = path + " cannot be read: " + error_text(read_error);
        } else if (have > kMaxSettingsBytes) {
            error = too_large(path);
        } else {
            read.resize(have);
            text = read;
            result = SettingsRead::kRead;
        }
    }
    CloseHandle(file);
    return result;
}

}  // namespace pobo::desktop
