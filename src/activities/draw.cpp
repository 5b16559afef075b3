// Draw: a brush steered with the cursor keys stamps squares or discs, with
// a chirp that rises towards the bottom right of the screen.
#include <cstdint>

#include "activities/activities.h"
#include "common/colours.h"
#include "common/draw_helpers.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "platform/graphics.h"

namespace pobo {

namespace {

// Scan codes: Home and End switch the brush's shape; Up is the direction
// the brush starts with.
constexpr std::int16_t kScanHome = 71;
constexpr std::int16_t kScanEnd = 79;
constexpr std::int16_t kScanUp = 72;

constexpr std::int16_t kStep_px = 10;
constexpr std::int16_t kBoxSide_px = 30;  // the bar runs corner to corner + 30: 31 pixels
constexpr std::int16_t kDiscRadius_px = 20;

// The diagonal mode cycles with the count of direction changes: on above
// 10, off above 20, on again above 30 with the count restarted.
constexpr std::int16_t kDiagonalOnAbove = 10;
constexpr std::int16_t kDiagonalOffAbove = 20;
constexpr std::int16_t kCountRestartAbove = 30;

}  // namespace

void draw_activity() {
    cursor_keys_title("Draw", 7);

    std::int16_t brush_x = 200;
    std::int16_t brush_y = 200;
    std::int16_t brush_colour = random_colour();
    bool brush_is_box = true;
    std::int16_t last_key = kScanUp;  // a first Up counts as no change
    std::int16_t change_count = 0;
    bool diagonal = false;
    bool title_cleared = false;
    // No sign-extended key byte is 255, so the first pass reads a key.
    std::int16_t draw_key = 255;

    for (;;) {
        // The end test looks at the last key handled, scan codes included.
        if (!wait_extended_key(draw_key)) return;
        if (!title_cleared) {
            title_cleared = true;
            cleardevice();
        }
        draw_key = read_key();  // the scan code

        if (draw_key == kScanHome || draw_key == kScanEnd) {
            brush_colour = next_colour(brush_colour);
            brush_is_box = !brush_is_box;
        } else if (draw_key != last_key) {
            last_key = draw_key;
            brush_colour = next_colour(brush_colour);
            ++change_count;
            if (change_count > kDiagonalOnAbove) diagonal = true;
            if (change_count > kDiagonalOffAbove) diagonal = false;
            if (change_count > kCountRestartAbove) {
                diagonal = true;
                change_count = 0;
            }
        }
        setcolor(brush_colour);

        // Any other extended key stamps where the brush stands.
        const CursorStep step = cursor_step(draw_key);
        brush_x = static_cast<std::int16_t>(brush_x + step.dx * kStep_px);
        brush_y = static_cast<std::int16_t>(brush_y + step.dy * kStep_px);
        if (diagonal) {
            // The same step again, turned a quarter to the left: Up goes
            // up-left, Left down-left, Down down-right and Right up-right.
            brush_x = static_cast<std::int16_t>(brush_x + step.dy * kStep_px);
            brush_y = static_cast<std::int16_t>(brush_y - step.dx * kStep_px);
        }

        if (brush_is_box) {
            filled_box(brush_x, brush_y, static_cast<std::int16_t>(brush_x + kBoxSide_px),
                       static_cast<std::int16_t>(brush_y + kBoxSide_px), brush_colour);
        } else {
            filled_disc(brush_x, brush_y, kDiscRadius_px, brush_colour);
        }

        // The wraps come after the stamp; each changes the colour and counts
        // as a change, without the diagonal thresholds.
        for (std::int16_t wraps = wrap_at_edges(brush_x, brush_y); wraps > 0; --wraps) {
            brush_colour = next_colour(brush_colour);
            ++change_count;
        }

        chirp_above(static_cast<std::int16_t>((brush_x + brush_y) * 8));
    }
}

}  // namespace pobo
