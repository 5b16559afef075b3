/*
 * Defines the state that the whole program shares and puts it back to its start values, so that a
 * second run in one process begins like the first. Sizes, colour limit and tones stay zero until
 * start_graphics and build_note_table fill them.
 */
#include "common/globals.h"

#include <cstring>

namespace pobo {

std::int16_t screen_max_x = 0;
std::int16_t screen_max_y = 0;
std::int16_t max_colour = 0;
std::array<char, 13> forename_1{};
std::array<char, 13> forename_2{};
std::array<char, 13> greeted_name{};
std::array<std::uint16_t, 12> note_table{};
double outer_angle = 0.0;

namespace {
void copy_name(std::array<char, 13>& to, const std::string& from) {
    to.fill('\0');
    // Copies at most 12 characters, so the 13th byte keeps the zero from the fill and a longer
    // name is cut but still terminated.
    std::strncpy(to.data(), from.c_str(), to.size() - 1);
}
}  // namespace

void reset_program_globals(const std::string& given_forename_1,
                           const std::string& given_forename_2) {
    screen_max_x = 0;
    screen_max_y = 0;
    max_colour = 0;
    copy_name(forename_1, given_forename_1);
    copy_name(forename_2, given_forename_2);
    greeted_name.fill('\0');
    note_table.fill(0);
    outer_angle = 0.0;  // the outer moon starts at 0 in the program's first Rocket
}

}  // namespace pobo
