// G: the car, built one part per key press, whose wheels turn and whose
// exhaust puffs until a key is pressed; then the engine's roar.
#include "pictures/car.h"

#include <array>

#include "common/draw_helpers.h"
#include "common/keys.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

constexpr std::int16_t kBlue = 1;
constexpr std::int16_t kGreen = 2;
constexpr std::int16_t kRed = 4;
constexpr std::int16_t kLightBlue = 9;  // the sky
constexpr std::int16_t kWhite = 15;

// Roof from x 180 to 400, the windscreen down to the bonnet, the nose, and
// the flat bottom at y 320 back to x 150; closed on the first point.
constexpr std::array<std::int16_t, 14> kBody = {
    180, 180, 400, 180, 440, 230, 520, 240, 540, 320, 150, 320, 180, 180,
};

// Left edges of the three exhaust puffs, the nearest to the car first. Each
// puff is 8 pixels wide and 6 high from y 320.
constexpr std::array<std::int16_t, 3> kPuffLeft = {130, 110, 90};
constexpr std::int16_t kPuffTop = 320;
constexpr std::int16_t kPuffDotsPerFrame = 10;

constexpr std::int16_t kBackWheelOffset = 0;
constexpr std::int16_t kFrontWheelOffset = 245;

// Frames before a waiting key can stop the wheels.
constexpr std::int16_t kMinimumFrames = 90;

// The X: two slanted bars about the wheel's centre.
void spoke_diagonals(std::int16_t w, std::int16_t colour) {
    filled_quad(static_cast<std::int16_t>(190 + w), 290, static_cast<std::int16_t>(195 + w), 285,
                static_cast<std::int16_t>(250 + w), 350, static_cast<std::int16_t>(245 + w), 355,
                colour);
    filled_quad(static_cast<std::int16_t>(250 + w), 290, static_cast<std::int16_t>(255 + w), 295,
                static_cast<std::int16_t>(195 + w), 355, static_cast<std::int16_t>(190 + w), 350,
                colour);
}

// The plus: an upright and a crossbar about the wheel's centre.
void spoke_cross(std::int16_t w, std::int16_t colour) {
    filled_box(static_cast<std::int16_t>(215 + w), 280, static_cast<std::int16_t>(225 + w), 360,
               colour);
    filled_box(static_cast<std::int16_t>(180 + w), 315, static_cast<std::int16_t>(260 + w), 325,
               colour);
}

}  // namespace

void filled_quad(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t x3, std::int16_t y3, std::int16_t x4, std::int16_t y4,
                 std::int16_t colour) {
    const std::array<std::int16_t, 10> points = {x1, y1, x2, y2, x3, y3, x4, y4, x1, y1};
    setlinestyle(0, 0, 3);
    setfillstyle(1, colour);
    setcolor(colour);
    fill_outline(points);
}

void turn_spokes(std::int16_t phase, std::int16_t wheel_offset) {
    if (phase == 40) {
        spoke_diagonals(wheel_offset, kGreen);
        spoke_cross(wheel_offset, kRed);
    } else if (phase == 1) {
        spoke_cross(wheel_offset, kGreen);
        spoke_diagonals(wheel_offset, kRed);
    }
}

void car_picture() {
    cleardevice();
    setbkcolor(kLightBlue);
    setlinestyle(0, 0, 3);
    setfillstyle(1, kRed);
    // The outline takes the colour the spelling boxes left current.
    fill_outline(kBody);
    wait_key();

    // The wheel centres lie on the body's bottom outline: the fills start
    // there and stop at the blue rims (or do nothing when that outline is
    // blue itself).
    setcolor(kBlue);
    setfillstyle(1, kGreen);
    circle(220, 320, 45);
    floodfill(220, 320, getcolor());
    read_key();

    setlinestyle(0, 0, 3);
    setfillstyle(1, kGreen);
    circle(465, 320, 45);
    floodfill(465, 320, getcolor());
    read_key();

    setcolor(63);
    setfillstyle(1, kBlue);
    rectangle(200, 200, 260, 240);
    floodfill(220, 220, getcolor());
    read_key();

    rectangle(320, 200, 390, 240);
    floodfill(340, 220, getcolor());
    read_key();

    settextstyle(0, 0, 4);
    setcolor(62);
    settextjustify(1, 1);
    outtextxy(240, 420, "BRRM - BRRM");

    // No delay of its own: the drawing alone paces the frames.
    std::int16_t phase = 0;
    std::int16_t minimum_frames = kMinimumFrames;
    while (!key_ends_run(minimum_frames)) {
        ++phase;
        if (phase > 80) phase = 0;  // 81 frames a cycle: 1, 2, ..., 80, 0
        const std::int16_t exhaust = phase < 40 ? kWhite : kLightBlue;  // the sky wipes the puffs
        for (const std::int16_t left : kPuffLeft) {
            for (std::int16_t dot = 0; dot < kPuffDotsPerFrame; ++dot) {
                const std::int16_t dy = static_cast<std::int16_t>(rand() % 6);
                const std::int16_t dx = static_cast<std::int16_t>(rand() % 8);
                putpixel(static_cast<std::int16_t>(left + dx),
                         static_cast<std::int16_t>(kPuffTop + dy), exhaust);
            }
        }
        turn_spokes(phase, kBackWheelOffset);
        turn_spokes(phase, kFrontWheelOffset);
    }
    // The key that stopped the wheels stays waiting; the key loop drops it.
}

void engine_noise() {
    const std::int16_t a = static_cast<std::int16_t>(rand() % 100);
    const std::int16_t b = static_cast<std::int16_t>(rand() % 10);
    // Seven falling sweeps, each slower than the last: 20 x (140 + 7b) ms.
    for (std::int16_t s = 5; s <= 35; s = static_cast<std::int16_t>(s + 5)) {
        for (std::int16_t f = 5000; f >= 500; f = static_cast<std::int16_t>(f - 500)) {
            sound(static_cast<std::int16_t>(f + a));
            delay(static_cast<std::int16_t>(s + b));
            nosound();
            delay(static_cast<std::int16_t>(s + b));
        }
    }
    nosound();
}

}  // namespace pobo
