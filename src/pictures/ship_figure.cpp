// X: a ship on the sea built piece by piece, a flickering rainbow over it,
// then ten rising whoops. Y: a stick figure that jumps between two poses.
#include <array>
#include <cstdint>

#include "common/colours.h"
#include "common/draw_helpers.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

constexpr std::int16_t kSkyColour = 9;
constexpr std::int16_t kSeaColour = 1;

// The ship's outlines, x and y alternating. All but the gunwale band are
// closed on their first point; fillpoly closes the band.
constexpr std::array<std::int16_t, 14> kHull = {16,  220, 150, 220, 170, 240, 540,
                                                240, 480, 320, 120, 320, 16,  220};
constexpr std::array<std::int16_t, 18> kCabin = {130, 220, 160, 140, 220, 140, 230, 180, 400,
                                                 180, 450, 240, 170, 240, 150, 220, 130, 220};
constexpr std::array<std::int16_t, 16> kGunwale = {16,  220, 150, 220, 170, 240, 540, 240,
                                                   520, 260, 150, 260, 130, 240, 32,  240};
constexpr std::array<std::int16_t, 10> kMast = {160, 140, 200, 80, 205, 80, 165, 140, 160, 140};
constexpr std::array<std::int16_t, 10> kWindow = {170, 155, 210, 155, 210, 175, 165, 175, 170, 155};

// The row of portholes along the cabin: discs in the sky colour.
struct PortholeRow {
    std::int16_t first_x;
    std::int16_t last_x;
    std::int16_t spacing;
    std::int16_t y;
    std::int16_t radius;
};
constexpr PortholeRow kPortholes = {200, 360, 20, 210, 7};  // nine of them

}  // namespace

void ship_picture() {
    cleardevice();
    setbkcolor(kSkyColour);
    setcolor(kSeaColour);  // also the outline colour of the ship's pieces
    setfillstyle(1, kSeaColour);
    filled_box(0, 320, 639, 479, getcolor());
    wait_key();
    filled_outline(kHull, 2);
    read_key();
    filled_outline(kCabin, 14);
    read_key();
    filled_outline(kGunwale, 15);
    filled_outline(kMast, 15);
    for (std::int16_t x = kPortholes.first_x; x <= kPortholes.last_x;
         x = static_cast<std::int16_t>(x + kPortholes.spacing)) {
        setlinestyle(0, 0, 3);
        filled_disc(x, kPortholes.y, kPortholes.radius, kSkyColour);
        read_key();
    }
    read_key();
    fill_outline(kWindow);  // in the sky colour the last porthole left

    // The rainbow: arcs of circles far below the screen, as fast as they
    // can be drawn, at least 10 of them; the key that ends it stays unread.
    std::int16_t colour = random_colour();
    std::int16_t min_arcs = 10;
    while (!key_ends_run(min_arcs)) {
        colour = next_colour(colour);
        setfillstyle(1, colour);
        setcolor(colour);
        arc(320, 800, 0, 350, static_cast<std::int16_t>(750 + rand() % 15));
    }
}

void rising_sweeps() {
    const auto lift_hz = static_cast<std::int16_t>(rand() % 100);
    const auto extra_ms = static_cast<std::int16_t>(rand() % 10);
    for (std::int16_t step_ms = 50; step_ms >= 5;
         step_ms = static_cast<std::int16_t>(step_ms - 5)) {
        for (std::int16_t f_hz = 0; f_hz <= 5000; f_hz = static_cast<std::int16_t>(f_hz + 500)) {
            sound(static_cast<std::int16_t>(f_hz + lift_hz));
            delay(static_cast<std::int16_t>(step_ms + extra_ms));
        }
    }
    nosound();
}

namespace {

// The figure's two poses, drawn or painted out in the current colour with
// the same 3-pixel lines, so painting out wipes a pose exactly.
struct Stroke {
    std::int16_t x1;
    std::int16_t y1;
    std::int16_t x2;
    std::int16_t y2;
};
struct Mouth {
    std::int16_t x;
    std::int16_t y;
    std::int16_t start_deg;
    std::int16_t end_deg;
    std::int16_t radius;
};
struct Pose {
    std::array<Stroke, 2> arms;
    std::size_t arm_strokes;  // arms straight out are one line
    std::array<Stroke, 2> legs;
    Mouth mouth;
};

constexpr Pose kArmsOutLegsTogetherSad = {{{{220, 180, 420, 180}, {}}},
                                          1,
                                          {{{240, 440, 320, 260}, {320, 260, 400, 440}}},
                                          {320, 240, 80, 100, 120}};
constexpr Pose kArmsUpLegsApartSmiling = {{{{240, 140, 320, 180}, {400, 140, 320, 180}}},
                                          2,
                                          {{{220, 380, 320, 260}, {320, 260, 420, 380}}},
                                          {320, 0, 260, 280, 120}};

void draw_stroke(const Stroke& stroke) {
    line(stroke.x1, stroke.y1, stroke.x2, stroke.y2);
}

// Arms, legs and mouth, each group after its own line style.
void draw_pose(const Pose& pose) {
    setlinestyle(0, 1, 3);
    for (std::size_t i = 0; i < pose.arm_strokes; ++i) draw_stroke(pose.arms[i]);
    setlinestyle(0, 1, 3);
    for (const Stroke& leg : pose.legs) draw_stroke(leg);
    setlinestyle(0, 1, 3);
    arc(pose.mouth.x, pose.mouth.y, pose.mouth.start_deg, pose.mouth.end_deg, pose.mouth.radius);
}

}  // namespace

void jumping_figure() {
    std::int8_t key = '%';  // anything but Esc and Enter
    cleardevice();
    setbkcolor(random_back_colour());
    const std::int16_t colour = random_colour();
    setcolor(colour);
    setlinestyle(0, 1, 3);

    setlinestyle(0, 1, 3);
    circle(320, 100, 40);  // head
    read_key();
    setlinestyle(0, 1, 3);
    circle(305, 80, 5);  // eyes
    circle(335, 80, 5);
    read_key();
    setlinestyle(0, 1, 3);
    circle(320, 100, 5);  // nose
    read_key();
    setlinestyle(0, 1, 3);
    line(320, 140, 320, 260);  // body, never redrawn
    key = read_key();

    while (key != kKeyEsc && key != kKeyEnter) {
        setcolor(getbkcolor());
        draw_pose(kArmsUpLegsApartSmiling);  // the first time, never drawn yet
        setcolor(colour);
        draw_pose(kArmsOutLegsTogetherSad);
        random_three_tones();
        key = read_key();  // any key, the same one too
        if (key == kKeyEnter || key == kKeyEsc) return;

        setcolor(getbkcolor());
        draw_pose(kArmsOutLegsTogetherSad);
        setcolor(colour);
        draw_pose(kArmsUpLegsApartSmiling);
        random_three_tones();
        key = wait_new_key(key);  // only a different key jumps back
    }
}

}  // namespace pobo
