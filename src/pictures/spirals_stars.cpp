// M: square spirals drawn as trails of arrows, buzzing at every corner.
// N: square spirals of thin lines with a falling tone. O: twelve growing
// six-pointed stars, one per key press.
#include <array>
#include <cstdint>

#include "activities/rocket.h"
#include "common/colours.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

// A spiral turns clockwise after every side, each side 15 pixels shorter.
enum class Heading { kRight, kDown, kLeft, kUp };

struct HeadingStep {
    std::int16_t dx;
    std::int16_t dy;
    const char* arrow;  // the arrow that points this way
};
constexpr std::array<HeadingStep, 4> kHeadings = {{
    {1, 0, ">"},
    {0, 1, "v"},
    {-1, 0, "<"},
    {0, -1, "^"},
}};

constexpr std::int16_t kSideShrink = 15;

const HeadingStep& step_of(Heading heading) {
    return kHeadings[static_cast<std::size_t>(heading)];
}

Heading turned_clockwise(Heading heading) {
    return static_cast<Heading>((static_cast<int>(heading) + 1) % 4);
}

struct SpiralStart {
    std::int16_t x;
    std::int16_t y;
    std::int16_t first_side;
};
// M draws all four, N the first three.
constexpr std::array<SpiralStart, 4> kSpiralStarts = {{
    {100, 50, 400},
    {110, 55, 385},
    {120, 60, 370},
    {130, 65, 355},
}};
constexpr std::size_t kLineSpirals = 3;

// One spiral of arrows, every side a band of overlapping arrow copies one
// pixel apart. A waiting key stops it before its next side, unread.
void arrow_spiral(std::int16_t colour, std::int16_t x, std::int16_t y, std::int16_t n) {
    setcolor(colour);
    settextstyle(0, 0, 2);
    Heading heading = Heading::kRight;
    while (n > 1 && !kbhit()) {
        const HeadingStep& step = step_of(heading);
        for (std::int16_t i = 0; i <= n; ++i) {
            outtextxy(static_cast<std::int16_t>(x + step.dx * i),
                      static_cast<std::int16_t>(y + step.dy * i), step.arrow);
        }
        three_tones(70, 70, 70, 70, 70, 70);  // the buzz at the corner
        x = static_cast<std::int16_t>(x + step.dx * (n + 1));
        y = static_cast<std::int16_t>(y + step.dy * (n + 1));
        heading = turned_clockwise(heading);
        n = static_cast<std::int16_t>(n - kSideShrink);
    }
}

// One spiral of thin lines. The tone steps down after every side and is
// not switched off between sides; the last three requests (17, 10, 3 Hz)
// are too low to change it, so the 25 Hz tone runs on through them.
void line_spiral(std::int16_t colour, std::int16_t x, std::int16_t y, std::int16_t n) {
    setcolor(colour);
    moveto(x, y);
    Heading heading = Heading::kRight;
    while (n > 1) {
        const HeadingStep& step = step_of(heading);
        x = static_cast<std::int16_t>(x + step.dx * n);
        y = static_cast<std::int16_t>(y + step.dy * n);
        lineto(x, y);
        heading = turned_clockwise(heading);
        n = static_cast<std::int16_t>(n - kSideShrink);
        sound(static_cast<std::int16_t>(n / 2 + 5));
        delay(static_cast<std::int16_t>(n / 2 + 10));
    }
    nosound();
}

}  // namespace

void arrow_spiral_picture() {
    cleardevice();
    setbkcolor(random_back_colour());
    std::int16_t colour = next_colour(random_colour());
    const SpiralStart& first = kSpiralStarts[0];
    arrow_spiral(colour, first.x, first.y, first.first_side);
    for (std::size_t i = 1; i < kSpiralStarts.size(); ++i) {
        const SpiralStart& start = kSpiralStarts[i];
        colour = next_colour(colour);
        flush_keys();  // the key that cut the last spiral short
        arrow_spiral(colour, start.x, start.y, start.first_side);
    }
}

void line_spiral_picture() {
    cleardevice();
    setbkcolor(random_back_colour());
    std::int16_t colour = random_colour();
    for (std::size_t i = 0; i < kLineSpirals; ++i) {
        const SpiralStart& start = kSpiralStarts[i];
        if (i > 0) colour = next_colour(colour);
        line_spiral(colour, start.x, start.y, start.first_side);
    }
}

void star_picture() {
    cleardevice();  // on the background the key loop chose
    std::int16_t colour = random_colour();
    // Sizes 10 to 120: twelve stars, the largest still wholly on the screen.
    for (std::int16_t size = 10; size < screen_max_x / 5;
         size = static_cast<std::int16_t>(size + 10)) {
        colour = next_colour(colour);
        setcolor(colour);
        star_outline(size, static_cast<std::int16_t>(screen_max_x / 2),
                     static_cast<std::int16_t>(screen_max_y / 2 - 20));
        wait_key();
        chirp_falling(static_cast<std::int16_t>(10 * size), 10);
    }
}

}  // namespace pobo
