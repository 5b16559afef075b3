// Chase: the child steers a large O with the cursor keys after a star that
// wanders at random; a catch bursts into coloured trails and two tunes.
#include "activities/chase.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "activities/activities.h"
#include "common/draw_helpers.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

constexpr double kPiBy10 = 0.3141592653589793;  // the trails' headings are i pi/10
constexpr double kPiBy8 = 0.39269908169872414;  // a trail's turn per step

constexpr std::int16_t kStep = 30;  // the O's move, the star's step, a trail's step
// A catch: the O less than this far from the star on both axes (the same
// figure as the step, but a rule of its own).
constexpr std::int16_t kCatchDistance = 30;
constexpr std::int16_t kTrails = 20;

constexpr std::int16_t kWhite = 63;  // shows as colour 15
constexpr std::int16_t kBoardColour = 9;

constexpr char kChaser[] = "O";
constexpr char kTarget[] = "*";

struct Point {
    std::int16_t x;
    std::int16_t y;
};

bool inside_margin(std::int16_t x, std::int16_t y) {
    return x > 10 && x <= screen_max_x - 10 && y > 10 && y <= screen_max_y - 10;
}

// Home, function keys and the rest leave the O in place.
void move_chaser(Point& chaser, std::int16_t scan_code) {
    const CursorStep step = cursor_step(scan_code);
    chaser.x = static_cast<std::int16_t>(chaser.x + step.dx * kStep);
    chaser.y = static_cast<std::int16_t>(chaser.y + step.dy * kStep);
}

// One random step on one axis: the sign is drawn first, then whether to move.
std::int16_t random_step() {
    const std::int16_t step = rand() % 2 == 1 ? kStep : static_cast<std::int16_t>(-kStep);
    return rand() % 2 == 1 ? step : std::int16_t{0};
}

}  // namespace

bool is_caught(std::int16_t chaser_x, std::int16_t chaser_y, std::int16_t target_x,
               std::int16_t target_y) {
    return std::abs(chaser_x - target_x) < kCatchDistance &&
           std::abs(chaser_y - target_y) < kCatchDistance;
}

void catch_burst(std::int16_t x, std::int16_t y) {
    setbkcolor(kBoardColour);
    setcolor(kWhite);
    setlinestyle(SOLID_LINE, 0, 3);
    std::array<Point, kTrails> end{};
    std::array<double, kTrails> heading{};
    for (std::int16_t i = 0; i < kTrails; ++i) {
        end[i] = {x, y};
        heading[i] = i * kPiBy10;  // evenly round the full circle
    }
    // Only trail 0 decides when the picture is complete; the others may run
    // off the screen and are clipped.
    while (inside_margin(end[0].x, end[0].y)) {
        for (std::int16_t i = 0; i < kTrails; ++i) {
            heading[i] += rand() % 2 == 1 ? kPiBy8 : -kPiBy8;
            const auto dx = static_cast<std::int16_t>(std::cos(heading[i]) * kStep);
            const auto dy = static_cast<std::int16_t>(std::sin(heading[i]) * kStep);
            // Colour i: trail 0 and trail 16 show in colour 0.
            setcolor(i);
            const Point next = {static_cast<std::int16_t>(end[i].x + dx),
                                static_cast<std::int16_t>(end[i].y + dy)};
            line(end[i].x, end[i].y, next.x, next.y);
            end[i] = next;
        }
    }
}

void chase_activity() {
    cursor_keys_title("O Chases *", 5);
    std::int16_t chase_key = 255;  // only makes the first filter read a key
    if (!wait_extended_key(chase_key)) return;

    // The 0 byte of the first extended key is read; its scan code still
    // waits and is swallowed by the first filter, so that key does not move
    // the O.
    cleardevice();
    Point target = {static_cast<std::int16_t>(screen_max_x / 2),
                    static_cast<std::int16_t>(screen_max_y / 2)};
    Point chaser = {20, 20};
    chase_key = 20;
    settextstyle(0, 0, 4);  // each figure one 32 x 32 cell
    setbkcolor(kBoardColour);
    setcolor(kWhite);
    outtextxy(target.x, target.y, kTarget);
    setcolor(kWhite);
    outtextxy(chaser.x, chaser.y, kChaser);

    for (;;) {
        // The end test looks at the last key handled: an extended key with
        // scan code 27 (Alt+]) plays its turn and then ends the game.
        if (!wait_extended_key(chase_key)) return;
        setcolor(getbkcolor());
        outtextxy(chaser.x, chaser.y, kChaser);
        outtextxy(target.x, target.y, kTarget);

        chase_key = read_key();  // the scan code
        move_chaser(chaser, chase_key);
        wrap_at_edges(chaser.x, chaser.y);  // its 32-pixel cell stays on the screen
        setcolor(kWhite);
        outtextxy(chaser.x, chaser.y, kChaser);

        // Tested after the O's move and before the star's step.
        if (is_caught(chaser.x, chaser.y, target.x, target.y)) {
            cleardevice();
            catch_burst(chaser.x, chaser.y);
            tune_falling_chords();
            tune_fanfare(7);
            return;
        }

        target.x = static_cast<std::int16_t>(target.x + random_step());
        target.y = static_cast<std::int16_t>(target.y + random_step());
        wrap_at_edges(target.x, target.y);
        setcolor(kWhite);
        outtextxy(target.x, target.y, kTarget);

        chirp_above(static_cast<std::int16_t>((chaser.x + chaser.y) * 5));
        flush_keys();  // keys typed during the turn are dropped
    }
}

}  // namespace pobo
