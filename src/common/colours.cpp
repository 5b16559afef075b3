#include "common/colours.h"

#include "common/globals.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

const std::array<std::int16_t, 16> colour_table = {0,  1,  2,  3,  4,  5,  20, 7,
                                                   56, 57, 58, 59, 60, 61, 62, 63};

// Background numbers are compared with table indices, not table values.
std::int16_t random_colour() {
    for (;;) {
        const std::int16_t i = static_cast<std::int16_t>(rand() % max_colour);
        if (i != getbkcolor() && i != 0 && i != 6) return colour_table[static_cast<std::size_t>(i)];
    }
}

std::int16_t random_back_colour() {
    for (;;) {
        const std::int16_t i = static_cast<std::int16_t>(rand() % max_colour);
        if (i != getbkcolor()) return i;
    }
}

std::int16_t next_colour(std::int16_t colour) {
    // Find the colour, starting at index 1 and wrapping to 0 last. A value
    // that is not among the first max_colour entries would never be found:
    // after one full round it counts as the value 0 (index 0), so the
    // answer is the first usable colour from index 1.
    std::int16_t index = 1;
    for (std::int16_t tries = 0; colour_table[static_cast<std::size_t>(index)] != colour; ++tries) {
        if (tries >= max_colour) {
            index = 0;
            colour = 0;
            break;
        }
        index = static_cast<std::int16_t>(index + 1 >= max_colour ? 0 : index + 1);
    }
    // Step on, wrapping to 1 (not 0), past the background's index, the
    // colour itself, black and 20 (which shows as brown-red 4 again). With
    // fewer than two usable entries nothing qualifies; give the first.
    for (std::int16_t tries = 0; tries <= max_colour; ++tries) {
        index = static_cast<std::int16_t>(index + 1 >= max_colour ? 1 : index + 1);
        const std::int16_t entry = colour_table[static_cast<std::size_t>(index)];
        if (index != getbkcolor() && entry != colour && entry != 0 && entry != 20) return entry;
    }
    return colour_table[1];
}

}  // namespace pobo
