// The filled four-cornered polygon and the turning spokes that the car and
// the bicycle share.
#pragma once

#include <cstdint>

namespace pobo {

// The quadrilateral of the four corners, in the order given, filled solid in
// colour with a solid 3-pixel outline in the same colour. Leaves the line
// style solid and 3 pixels thick, the fill solid in colour, colour current.
void filled_quad(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t x3, std::int16_t y3, std::int16_t x4, std::int16_t y4,
                 std::int16_t colour);

// One step of a wheel's spokes, for a wheel centred on (220 + wheel_offset,
// 320): phase 40 turns the X-shaped spokes into a plus-shaped cross, phase 1
// turns the cross back into an X; the spokes being left are wiped in the
// wheel's green, the new ones drawn red. Any other phase draws nothing.
void turn_spokes(std::int16_t phase, std::int16_t wheel_offset);

}  // namespace pobo
