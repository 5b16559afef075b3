#include "hosts/headless/output_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/non_copyable.h"

namespace pobo {

namespace {

std::string reason(int err) {
    return err != 0 ? std::strerror(err) : "write error";
}

// Writes, flushes and closes the stream; err is the errno of the first
// failure. The stream is closed in every case.
bool write_flush_close(std::FILE* file, const std::function<bool(std::FILE*)>& write, int& err) {
    errno = 0;
    bool ok = write(file);
    if (!ok) err = errno;
    if (ok && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
        ok = false;
        err = errno;
    }
    errno = 0;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok;
}

// The temporary file being written, for the quit signals' handler: the
// registry is written only with those signals blocked, and read only by the
// handler, so the handler always sees a whole path or none. The name is
// made from a real path (at most PATH_MAX, 4096) and a few characters more.
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
char g_temporary_path[4096 + 64] = {};
volatile sig_atomic_t g_temporary_in_use = 0;

sigset_t quit_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kQuitSignals) sigaddset(&set, sig);
    return set;
}

// Holds the quit signals back while the registry changes.
class QuitSignalsHeld : private NonCopyable {
public:
    QuitSignalsHeld() {
        const sigset_t set = quit_signal_set();
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~QuitSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_{};
};

// Only async-signal-safe calls: unlink, and raise with the default action
// back in place (SA_RESETHAND), so that the process ends as the signal says.
void on_quit_signal(int sig) {
    if (g_temporary_in_use != 0) ::unlink(g_temporary_path);
    ::raise(sig);
}

// mkstemp on the template, the name recorded for the handler in the same
// breath. -1 with errno on failure.
int make_registered_temporary(std::vector<char>& name) {
    const QuitSignalsHeld held;
    const int fd = ::mkstemp(name.data());
    if (fd >= 0 && name.size() <= sizeof g_temporary_path) {
        std::memcpy(g_temporary_path, name.data(), name.size());
        g_temporary_in_use = 1;
    }
    return fd;
}

void forget_registered_temporary() {
    const QuitSignalsHeld held;
    g_temporary_in_use = 0;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool write_output_file(const std::string& path, const std::function<bool(std::FILE*)>& write,
                       std::string& error) {
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    int err = 0;
    if (exists && !S_ISREG(status.st_mode)) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || !write_flush_close(file, write, err)) {
            error = reason(file == nullptr ? errno : err);
            return false;
        }
        return true;
    }

    // A link to a regular file: the file it names is replaced, the link kept.
    std::string target = path;
    if (exists) {
        char* const real = ::realpath(path.c_str(), nullptr);
        if (real != nullptr) target = real;
        std::free(real);
        // The rename would replace a file its owner made read-only.
        if (::access(target.c_str(), W_OK) != 0) {
            error = reason(errno);
            return false;
        }
    }
    const std::string temp = folder_of(target) + "/." + name_of(target) + ".XXXXXX";
    std::vector<char> temp_name(temp.begin(), temp.end());
    temp_name.push_back('\0');
    const int fd = make_registered_temporary(temp_name);
    if (fd < 0) {
        error = reason(errno);
        return false;
    }
    // mkstemp makes a private file; the output gets an old file's
    // permissions, or a new file's usual ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, exists ? (status.st_mode & 07777) : (0666 & ~mask));
    std::FILE* const file = ::fdopen(fd, "wb");
    bool ok = file != nullptr;
    if (!ok) {
        err = errno;
        ::close(fd);
    }
    ok = ok && write_flush_close(file, write, err);
    if (ok && std::rename(temp_name.data(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp_name.data());
        error = reason(err);
    }
    forget_registered_temporary();
    return ok;
}

void remove_temporary_output_on_quit_signals() {
    for (const int sig : kQuitSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_quit_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace pobo
