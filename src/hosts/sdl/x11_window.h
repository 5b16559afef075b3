// Two things SDL 2.26 leaves to the window manager on X11, done here where
// there is none (a bare X session, a kiosk) or it does not answer.
//
// Showing: SDL_ShowWindow maps the window and then waits, with no time
// limit, for the server's MapNotify. While a window manager is starting
// (or stopped), the map request goes to it and the MapNotify may never
// come, so the toy would hang before its first frame.
//
// Full screen: SDL asks the window manager for it (_NET_WM_STATE) and from
// then on takes the window to be the display's size. Without a window
// manager nobody honours the request: the X window keeps the size it was
// made with while SDL draws a display-sized image into it, so only its
// top-left part is seen.
//
// Filling: rectangles of one colour drawn by the X server itself, for
// frames that are a few areas of one colour each (see solid_areas.h).
//
// Other video drivers (Wayland) need none of this: there everything here
// does nothing.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "platform/non_copyable.h"

namespace pobo::sdl {

// Shows the window like SDL_ShowWindow. On X11, when the window has not
// been mapped within timeout_ms, a MapNotify is sent to it from a second
// connection so that SDL's wait ends; the window then appears whenever the
// window manager gets to it. False in that case.
bool show_window_within(SDL_Window* window, int timeout_ms);

// Full screen on X11: when the X window does not cover the display's
// bounds (no window manager made it full screen), moves and sizes it to
// them, as SDL already takes it to be. True when it had to.
bool cover_display_if_needed(SDL_Window* window, const SDL_Rect& bounds);

// Rectangles of one colour drawn into the window by the X server, on SDL's
// own connection (so in order with SDL's window image puts). Not available
// on other drivers.
class X11Fills : private NonCopyable {
public:
    explicit X11Fills(SDL_Window* window);
    ~X11Fills();

    bool available() const { return gc_ != nullptr; }
    // pixel: a colour in the window image's pixel format (SDL_MapRGB).
    void fill(std::uint32_t pixel, const SDL_Rect* rects, std::size_t count);
    // Sends what was drawn to the server.
    void flush();

private:
    void* display_ = nullptr;  // ::Display*, Xlib's types stay out of this header
    unsigned long window_ = 0;
    void* gc_ = nullptr;  // ::GC
};

}  // namespace pobo::sdl
