// Where SDL's video driver is not X11 (Windows): the system shows the
// window and makes it full screen itself, and there are no server-side
// fills; every frame goes as a window image.
#include "hosts/sdl/x11_window.h"

namespace pobo::sdl {

bool show_window_within(SDL_Window* window, int) {
    SDL_ShowWindow(window);
    return true;
}

bool cover_display_if_needed(SDL_Window*, const SDL_Rect&) {
    return false;
}

X11Fills::X11Fills(SDL_Window*) {}

X11Fills::~X11Fills() = default;

void X11Fills::fill(std::uint32_t, const SDL_Rect*, std::size_t) {}

void X11Fills::flush() {}

}  // namespace pobo::sdl
