// The rocket's sky and its six-pointed star, which other pictures draw too.
#pragma once

#include <cstdint>

namespace pobo {

// A six-pointed star outline of size s in the current colour, solid lines 3
// pixels thick, its bottom tip at (x, y + 2s).
void star_outline(std::int16_t s, std::int16_t x, std::int16_t y);
// The sky of 1000 dots, the same every time (the generator seeded with 1).
void star_field();

}  // namespace pobo
