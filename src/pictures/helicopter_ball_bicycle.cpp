// H: the helicopter, four filled polygons one per key press, then the
// rotor's clicking. I: a ball thrown in an arc across the large letter.
// J: the bicycle built stroke by stroke, whose spokes then turn.
#include <array>

#include "common/colours.h"
#include "common/draw_helpers.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "pictures/car.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

// clang-format off
// Helicopter: closed polygons (the last point repeats the first), drawn in
// this order, each filled solid.
constexpr std::array<std::int16_t, 38> kHelicopterBody = {
    80,  200, 110, 200, 140, 240, 280, 240, 280, 220, 250, 220, 250, 200,
    340, 200, 340, 210, 360, 210, 360, 240, 400, 280, 500, 280, 500, 300,
    300, 300, 280, 270, 110, 250, 110, 240, 80,  200,
};
constexpr std::array<std::int16_t, 12> kCockpitWindow = {
    360, 210, 400, 210, 500, 280, 400, 280, 360, 240, 360, 210,
};
constexpr std::array<std::int16_t, 18> kRotor = {
    140, 180, 450, 180, 450, 185, 300, 185, 300, 200, 290, 200, 290, 185, 140, 185, 140, 180,
};
constexpr std::array<std::int16_t, 26> kSkids = {
    320, 320, 350, 320, 350, 300, 360, 300, 360, 320, 440, 320, 440, 300,
    450, 300, 450, 320, 480, 320, 480, 325, 320, 325, 320, 320,
};
// clang-format on
constexpr std::int16_t kLightGreen = 10;
constexpr std::int16_t kBodyFill = 13;   // light magenta
constexpr std::int16_t kWindowFill = 9;  // light blue
constexpr std::int16_t kMetalFill = 7;   // light grey: rotor and skids

// Key tests before a waiting key can stop the rotor: twenty sweeps of ten.
constexpr std::int16_t kRotorMinimumTests = 200;

// Bicycle.
struct Point {
    std::int16_t x, y;
};
// The frame: fourteen joined strokes from (230,270) on, in five groups, a
// key press after each group: back stay, seat post and saddle; back down
// the post and the seat tube to the crank; a pedal arm out and back; the
// down tube to the head and the fork; the stem and the top tube back to
// the seat post.
struct Stroke {
    Point to;
    bool ends_group;
};
// clang-format off
constexpr std::array<Stroke, 14> kFrameStrokes = {{
    {{260, 220}, false}, {{260, 200}, false}, {{290, 200}, true},
    {{260, 200}, false}, {{260, 220}, false}, {{340, 320}, true},
    {{370, 320}, false}, {{340, 320}, true},
    {{390, 220}, false}, {{420, 270}, false}, {{390, 220}, true},
    {{390, 200}, false}, {{390, 220}, false}, {{260, 220}, true},
}};
// clang-format on
constexpr Point kFrameStart = {230, 270};

constexpr std::int16_t kMagenta = 5;
constexpr std::int16_t kBicycleWheelRadius = 50;
constexpr std::int16_t kBicycleFrontOffset = 200;  // front wheel at (420,320)
constexpr std::int16_t kBicycleMinimumFrames = 10;

}  // namespace

void helicopter_picture() {
    cleardevice();
    setbkcolor(kLightGreen);
    setlinestyle(0, 0, 3);  // outlines in the colour the key loop left
    setfillstyle(1, kBodyFill);
    fill_outline(kHelicopterBody);
    read_key();  // no flush: keys typed ahead build it without pauses
    setfillstyle(1, kWindowFill);
    fill_outline(kCockpitWindow);
    read_key();
    setfillstyle(1, kMetalFill);
    fill_outline(kRotor);
    read_key();
    setfillstyle(1, kMetalFill);
    fill_outline(kSkids);
}

void rotor_noise() {
    std::int16_t minimum_tests = kRotorMinimumTests;
    // The period library's seed was 16 bits: the low half of the time.
    srand(static_cast<std::uint32_t>(time()) & 0xFFFFu);
    for (;;) {
        nosound();
        delay(60);
        std::int16_t a = 1000;
        std::int16_t n = 1050;
        // Ten short low clicks, each cut off by a high tone: 10000 Hz up to
        // 28090 Hz, which fits 16 bits.
        while (n > 50) {
            if (key_ends_run(minimum_tests)) {
                nosound();
                return;  // the key stays waiting; the key loop drops it
            }
            const std::int16_t d_ms = static_cast<std::int16_t>(rand() % 4);
            sound(n);
            delay(d_ms);
            sound(static_cast<std::int16_t>(10 * a));
            a = static_cast<std::int16_t>(a + 201);
            n = static_cast<std::int16_t>(n - 101);
        }
    }
}

void ball_arc() {
    // The screen is not cleared: the ball flies across the large letter.
    std::int16_t x = 10;
    std::int16_t y = 470;
    for (std::int16_t i = 0; i <= 11; ++i) {
        const std::int16_t t = static_cast<std::int16_t>(2 * i - (i * i / 4));
        x = static_cast<std::int16_t>(x + 8 * i);
        y = static_cast<std::int16_t>(y - 15 * t);
        const std::int16_t colour = random_colour();
        const std::int16_t pattern = static_cast<std::int16_t>(rand() % 11 + 1);
        setfillstyle(pattern, colour);
        fillellipse(x, y, 20, 20);  // outline in the key loop's colour, 1 pixel
        three_tones(50, 10, 50, 20, 50, 30);
    }
}

void bicycle_picture() {
    setbkcolor(kMagenta);
    cleardevice();
    // The wheels leave green current, so the frame is green too.
    filled_disc(220, 320, kBicycleWheelRadius, 2);
    filled_disc(420, 320, kBicycleWheelRadius, 2);
    wait_key();  // every step drops keys typed ahead and needs a fresh one

    moveto(kFrameStart.x, kFrameStart.y);
    for (const Stroke& stroke : kFrameStrokes) {
        thick_line_to(stroke.to.x, stroke.to.y);
        if (stroke.ends_group) wait_key();
    }

    filled_box(370, 195, 410, 200, 1);  // the handlebar, blue
    wait_key();
    filled_disc(340, 320, 10, 4);  // the chain wheel, red
    wait_key();

    // No delay of its own: the drawing alone paces the frames.
    std::int16_t phase = 0;
    std::int16_t minimum_frames = kBicycleMinimumFrames;
    while (!key_ends_run(minimum_frames)) {
        if (phase <= 80) {
            ++phase;
        } else {
            phase = 0;  // 82 frames a cycle: 1, 2, ..., 81, 0
        }
        turn_spokes(phase, 0);
        turn_spokes(phase, kBicycleFrontOffset);
    }
    // The key that stopped the wheels stays waiting; the key loop drops it.
}

}  // namespace pobo
