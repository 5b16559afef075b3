// K: five bursts of coloured rings, then four trails of large '>'
// characters crossing in a lattice; any key ends it at the next test.
// L: fourteen discs of random size and place, one per key press.
#include <array>

#include "common/colours.h"
#include "common/draw_helpers.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

struct Point {
    std::int16_t x, y;
};
// Burst centres, in the order drawn.
constexpr std::array<Point, 5> kBurstCentres = {
    {{340, 240}, {440, 340}, {240, 140}, {440, 140}, {140, 440}}};
constexpr std::int16_t kBurstLargestRadius = 400;
constexpr std::int16_t kBurstRadiusStep = 5;

// The trails' last horizontal step is 594: 67 steps of 9 pixels.
constexpr std::int16_t kTrailLastH = 600;
constexpr std::int16_t kTrailHStep = 9;
constexpr std::int16_t kTrailVStep = 12;
constexpr std::int16_t kTrailCount = 4;

// Where step (h, v) of a trail puts its '>': trails 1 and 2 run parallel
// (top left down, lower right up), and so do trails 3 and 4.
Point trail_point(std::int16_t trail, std::int16_t h, std::int16_t v) {
    switch (trail) {
        case 1:
            return {h, v};
        case 2:
            return {static_cast<std::int16_t>(480 - h), static_cast<std::int16_t>(480 - v)};
        case 3:
            return {h, static_cast<std::int16_t>(480 - v)};
        default:
            return {static_cast<std::int16_t>(480 - h), v};
    }
}

constexpr std::int16_t kDiscCount = 14;

}  // namespace

void ring_bursts() {
    cleardevice();
    setbkcolor(random_back_colour());
    three_tones(200, 400, 600, 200, 200, 900);  // the signal before the first burst
    bool first = true;
    for (const Point& centre : kBurstCentres) {
        if (!first) {
            if (kbhit() != 0) return;  // the key stays waiting for arrow_trails
            three_tones(50, 50, 50, 50, 50, 50);
        }
        first = false;
        // Every burst starts its colours afresh.
        std::int16_t colour = 0;
        for (std::int16_t r = 0; r <= kBurstLargestRadius;
             r = static_cast<std::int16_t>(r + kBurstRadiusStep)) {
            colour = next_colour(colour);
            setcolor(colour);
            circle(centre.x, centre.y, r);
        }
    }
}

void arrow_trails() {
    setcolor(63);
    settextstyle(0, 0, 4);  // '>' in a 32 x 32 cell, centred by the key loop's justification
    for (std::int16_t trail = 1; trail <= kTrailCount; ++trail) {
        std::int16_t v = 0;
        for (std::int16_t h = 0; h <= kTrailLastH; h = static_cast<std::int16_t>(h + kTrailHStep)) {
            if (kbhit() != 0) return;
            if (v <= screen_max_y) {
                v = static_cast<std::int16_t>(v + kTrailVStep);
                // Trail 4 ends the picture before its step would reach v 480.
                if (trail == kTrailCount && v > screen_max_y) return;
                three_tones(10, 50, 20, 50, 40, 50);  // 10 Hz is below hearing: 50 ms of silence
                delay(5);
                const Point at = trail_point(trail, h, v);
                outtextxy(at.x, at.y, ">");  // a cell off the screen is not drawn
            }
        }
    }
}

void random_discs() {
    cleardevice();
    setbkcolor(random_back_colour());
    std::int16_t colour = random_colour();
    for (std::int16_t i = 0; i < kDiscCount; ++i) {
        const std::int16_t x = static_cast<std::int16_t>(rand() % screen_max_x);
        const std::int16_t y = static_cast<std::int16_t>(rand() % screen_max_y);
        const std::int16_t r = static_cast<std::int16_t>(rand() % (screen_max_y / 4) + 10);
        colour = next_colour(colour);
        filled_disc(x, y, r, colour);
        wait_key();
        // The first and last tones rise with the disc's x, the middle with its y.
        three_tones(static_cast<std::int16_t>(10 * x + 500), 5,
                    static_cast<std::int16_t>(10 * y + 400), 5,
                    static_cast<std::int16_t>(10 * x + 300), 5);
    }
}

}  // namespace pobo
