#include "hosts/sdl/desktop_session.h"

#include <SDL.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pobo::sdl {

namespace {

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool driver_is(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, name) == 0;
}

bool init_video_with(const char* driver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Called for each global the compositor offers; data is a bool found.
void note_global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, "zwp_keyboard_shortcuts_inhibit_manager_v1") == 0) {
        *static_cast<bool*>(data) = true;
    }
}

void ignore_global_removed(void*, wl_registry*, std::uint32_t) {}

}  // namespace

bool start_video() {
    if (is_set("SDL_VIDEODRIVER")) {
        // The user's choice, as SDL reads it.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        std::fprintf(stderr, "pobo-klimpa: no window could be opened: %s\n", SDL_GetError());
        return false;
    }
    const bool wayland = is_set("WAYLAND_DISPLAY");
    const bool x11 = is_set("DISPLAY");
    if (wayland) {
        if (init_video_with("wayland")) return true;
        const std::string why = SDL_GetError();
        if (!x11) {
            std::fprintf(stderr,
                         "pobo-klimpa: no window could be opened on the Wayland display (%s), and "
                         "there is no X display (DISPLAY is not set)\n",
                         why.c_str());
            return false;
        }
        std::fprintf(stderr,
                     "pobo-klimpa: the Wayland display could not be used (%s); using X11 instead, "
                     "where the desktop's own shortcuts may still work in full screen\n",
                     why.c_str());
    }
    if (!x11) {
        // SDL would fall back to drawing into memory: the toy would run on
        // with nothing on screen, its keys out of reach. A parent who
        // started it from a text console or a remote shell is better told.
        std::fprintf(stderr,
                     "pobo-klimpa: no display to show the toy on (neither WAYLAND_DISPLAY nor "
                     "DISPLAY is set); start it from a desktop session\n");
        return false;
    }
    if (init_video_with("x11")) return true;
    std::fprintf(stderr, "pobo-klimpa: no window could be opened: %s\n", SDL_GetError());
    return false;
}

bool on_wayland() {
    return driver_is("wayland");
}

bool wayland_offers_shortcut_inhibit() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return false;
    bool found = false;
    static const wl_registry_listener listener{note_global, ignore_global_removed};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &found);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return found;
}

}  // namespace pobo::sdl
