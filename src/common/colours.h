// The program's colour table and its random and next colours.
#pragma once

#include <array>
#include <cstdint>

namespace pobo {

// Every random colour comes from here; values above 15 show modulo 16.
extern const std::array<std::int16_t, 16> colour_table;

std::int16_t random_colour();
std::int16_t random_back_colour();
std::int16_t next_colour(std::int16_t colour);

}  // namespace pobo
