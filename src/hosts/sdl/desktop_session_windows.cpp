// Windows' counterpart of desktop_session.cpp: one display system, so SDL's
// video starts as SDL chooses, and no Wayland compositor is there to ask.
#include <SDL.h>

#include <cstdio>

#include "hosts/sdl/desktop_session.h"

namespace pobo::sdl {

bool start_video() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    std::fprintf(stderr, "pobo-klimpa: no window could be opened: %s\n", SDL_GetError());
    return false;
}

bool on_wayland() {
    return false;
}

bool wayland_offers_shortcut_inhibit() {
    return false;
}

}  // namespace pobo::sdl
