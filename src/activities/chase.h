// The catching game's rules that stand on their own.
#pragma once

#include <cstdint>

namespace pobo {

// The O catches the star when it is less than 30 pixels away on both axes.
bool is_caught(std::int16_t chaser_x, std::int16_t chaser_y, std::int16_t target_x,
               std::int16_t target_y);
// Twenty coloured trails wriggling outwards from (x, y) until trail 0 leaves
// the screen's 10-pixel margin.
void catch_burst(std::int16_t x, std::int16_t y);

}  // namespace pobo
