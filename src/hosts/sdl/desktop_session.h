// Which of a Linux desktop's display systems the toy's window goes to, and
// what a Wayland compositor offers for holding the keyboard.
//
// On a Wayland session (WAYLAND_DISPLAY set) the window is a native Wayland
// one: through Xwayland the toy can hold the X keyboard, but the
// compositor's own shortcuts and close key still reach the desktop. SDL
// 2.26 tries X11 first, so the choice is made here. Elsewhere, and where
// Wayland fails, X11.
#pragma once

namespace pobo::sdl {

// Starts SDL's video subsystem on the session's display system; a driver
// named in SDL_VIDEODRIVER is used as named. False, after one line on
// stderr, when there is no display to show the toy on (SDL would otherwise
// draw into memory that nobody sees).
bool start_video();

// SDL's video runs on a native Wayland connection.
bool on_wayland();

// The Wayland compositor offers to hand a window all its keys, shortcuts
// included (the keyboard-shortcuts-inhibit protocol); asked on a
// connection of its own.
bool wayland_offers_shortcut_inhibit();

}  // namespace pobo::sdl
