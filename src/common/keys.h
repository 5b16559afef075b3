// Reading keys with the Ctrl-C escape, dropping keys typed ahead, waiting,
// the minimum-run test of the animations, the start of the graphics, and
// the key filter and cursor directions of the games steered with the
// cursor keys.
#pragma once

#include <cstdint>

namespace pobo {

constexpr std::int8_t kKeyEsc = 27;
constexpr std::int8_t kKeyEnter = 13;
constexpr std::int8_t kKeyCtrlC = 3;

std::int8_t read_key();
std::int8_t read_key_if(std::int16_t flag);
[[noreturn]] void emergency_exit();
void flush_keys();
std::int8_t wait_key();
std::int8_t wait_new_key(std::int8_t last_key);
void pause_or_key();
bool key_ends_run(std::int16_t& counter);
void start_graphics();

// Letters a-z turned into capitals; every other byte unchanged.
std::int8_t to_capital(std::int8_t key);

// The games steered with the cursor keys (Chase, Draw) read and ignore
// ordinary keys until the 0 byte of an extended key; Esc or Return, as the
// last key handled (sign-extended), end the game. Gives false then.
bool wait_extended_key(std::int16_t& game_key);
// A cursor key's direction on the screen, where y grows downwards: -1, 0
// or 1 on each axis.
struct CursorStep {
    std::int16_t dx = 0;
    std::int16_t dy = 0;
};
// The direction of a cursor key's scan code; (0, 0) for any other key.
CursorStep cursor_step(std::int16_t scan_code);

}  // namespace pobo
