// SDL key events turned into the byte stream a PC keyboard gave the
// program: characters by the keyboard layout, control keys as their control
// codes, and keys without a character as 0 followed by the PC scan code.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace pobo::sdl {

// The keystroke for a key press that gives no text of its own (Enter, Esc,
// cursor keys, function keys, Ctrl+letter, Alt with a key of the main
// block); nothing for a key whose character arrives as text input, or for
// a key the PC ignored.
std::optional<Keystroke> keystroke_for_key_down(const SDL_Keysym& key);

// True when the desktop may also send text input for this key press even
// though keystroke_for_key_down() already gave its keystroke (Alt+letter
// gives the plain letter on X11, Alt+] the ]): that text must be dropped.
bool key_down_may_echo_text(const SDL_Keysym& key);

// The PC bytes (code page 437) of a piece of UTF-8 text input. Printable
// ASCII maps to itself; other characters go to their code page 437 byte
// where it has one and are dropped otherwise.
std::string bytes_for_text(const char* utf8);

}  // namespace pobo::sdl
