// The program's own handful of globals, shared across its parts. All of
// them are set to their start-up values by reset_program_globals at the
// start of every run, so a fresh machine always meets a fresh program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pobo {

// Set by start_graphics, only read afterwards.
extern std::int16_t screen_max_x;
extern std::int16_t screen_max_y;
extern std::int16_t max_colour;

// The two personal forenames and the one greeted last (at most 12 characters).
extern std::array<char, 13> forename_1;
extern std::array<char, 13> forename_2;
extern std::array<char, 13> greeted_name;

// Twelve tones, 440 + 36 i Hz, filled at start-up.
extern std::array<std::uint16_t, 12> note_table;

// The outer moon's angle of the rocket picture, kept for the whole run.
extern double outer_angle;

void reset_program_globals(const std::string& given_forename_1,
                           const std::string& given_forename_2);

}  // namespace pobo
