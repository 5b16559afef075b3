#include "hosts/sdl/quiet_libraries.h"

#include <alsa/asoundlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace pobo::sdl {

namespace {

// ALSA's error handler type; the toy reports a missing device itself.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// The session bus as libdbus finds it without DBUS_SESSION_BUS_ADDRESS:
// the socket "bus" in XDG_RUNTIME_DIR (systemd's user bus).
bool runtime_bus_exists() {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (runtime_dir == nullptr || runtime_dir[0] == '\0') return false;
    struct stat info {};
    return ::stat((std::string(runtime_dir) + "/bus").c_str(), &info) == 0 &&
           S_ISSOCK(info.st_mode);
}

}  // namespace

void quiet_libraries() {
    // SDL loads libasound with dlopen: the same library, so the same handler.
    snd_lib_error_set_handler(ignore_alsa_error);
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr && !runtime_bus_exists()) {
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    }
    setenv("XCOMPOSEFILE", "/dev/null", 1);
    // On Wayland libxkbcommon reads the same variable, cannot read a table
    // from /dev/null, composes nothing (as wanted) and says so on stderr
    // at every start; only its critical messages are kept.
    setenv("XKB_LOG_LEVEL", "critical", 0);
    setenv("PULSE_LATENCY_MSEC", "10", 0);
}

}  // namespace pobo::sdl
