// Write: a big-letter typewriter on an 8 x 6 grid of squares, with
// erasing, and a wipe with falling chirps once all 48 squares are used.
#include <array>
#include <cstdint>

#include "activities/activities.h"
#include "common/colours.h"
#include "common/draw_helpers.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

constexpr std::int16_t kColumns = 8;
constexpr std::int16_t kRows = 6;
constexpr std::int16_t kCells = kColumns * kRows;

constexpr std::int8_t kKeyBackspace = 8;
// The Delete key's scan code, and also the code of the capital S.
constexpr std::int8_t kScanDelete = 83;

constexpr std::int16_t kWipeStep_ms = 50;

struct Grid {
    std::array<std::int16_t, kCells> x{};
    std::array<std::int16_t, kCells> y{};
};

// Square n = 8 row + column; corners 79 pixels apart on a 639 x 479 screen.
Grid grid_corners() {
    Grid grid;
    for (std::int16_t row = 0; row < kRows; ++row) {
        for (std::int16_t column = 0; column < kColumns; ++column) {
            const auto n = static_cast<std::size_t>(kColumns * row + column);
            grid.x[n] = static_cast<std::int16_t>(screen_max_x / kColumns * column);
            grid.y[n] = static_cast<std::int16_t>(screen_max_y / kRows * row);
        }
    }
    return grid;
}

// In the background's colour number: the same shade as the background,
// even where it is not colour 0.
void blank_square(const Grid& grid, std::int16_t n) {
    const auto i = static_cast<std::size_t>(n);
    filled_box(grid.x[i], grid.y[i], static_cast<std::int16_t>(grid.x[i] + screen_max_x / kColumns),
               static_cast<std::int16_t>(grid.y[i] + screen_max_y / kRows), getbkcolor());
}

}  // namespace

void write_activity() {
    cleardevice();
    setbkcolor(random_back_colour());
    setcolor(random_colour());  // the colour of every character of this run
    settextjustify(1, 1);
    settextstyle(0, 0, 7);
    outtextxy(static_cast<std::int16_t>(screen_max_x / 2),
              static_cast<std::int16_t>(screen_max_y / 2), "Write");
    wait_key();  // any key goes on, Esc and Return included

    cleardevice();
    const Grid grid = grid_corners();
    std::int16_t cell_count = 0;
    settextjustify(1, 1);
    settextstyle(0, 0, 7);

    // The end test comes before the key is read, so Esc or Return is drawn
    // as its glyph before the typing ends.
    std::int8_t write_key = '.';
    while (cell_count < kCells && write_key != kKeyEsc && write_key != kKeyEnter) {
        write_key = read_key();
        if (write_key == 0) write_key = read_key();  // an extended key: its scan code

        if (write_key == kKeyBackspace || write_key == kScanDelete) {
            if (cell_count > 0) --cell_count;
            blank_square(grid, cell_count);
        } else {
            const auto i = static_cast<std::size_t>(cell_count);
            draw_char(static_cast<std::int16_t>(grid.x[i] + screen_max_x / 16),
                      static_cast<std::int16_t>(grid.y[i] + screen_max_y / 12), write_key);
            ++cell_count;
        }
    }
    if (write_key == kKeyEsc || write_key == kKeyEnter) return;

    // All squares used: wipe them from the last back to the first, each
    // with a chirp that falls with the square's place.
    while (cell_count > 0) {
        --cell_count;
        blank_square(grid, cell_count);
        const auto i = static_cast<std::size_t>(cell_count);
        chirp_above(static_cast<std::int16_t>((grid.x[i] + grid.y[i]) * 8));
        delay(kWipeStep_ms);
    }
}

}  // namespace pobo
