// Reading the settings file with the POSIX calls, so that what stands in
// its place (a folder, a named pipe, a device) is refused without waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/desktop/settings_file.h"

namespace pobo::desktop {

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

}  // namespace pobo::desktop
