/*
 * Drawing routines on a BGI-style graphics layer: big letters, a three-letter typing exercise,
 * thick lines, filled shapes, a title screen and wrapping at the screen edges. They share the
 * layer's current colour, fill, line and text settings. Each sets what it needs before drawing and
 * mostly leaves it changed, so a caller must set its own again afterwards.
 */
#include "common/draw_helpers.h"

#include <array>

#include "common/colours.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

void draw_char(std::int16_t x, std::int16_t y, std::int8_t ch) {
    const char text[2] = {static_cast<char>(ch), '\0'};
    outtextxy(x, y, text);
}

// Esc returns before anything is cleared, so the screen stays as it was. Afterwards the text size
// is back at 1, but the centred justification remains.
void show_big_key(std::int16_t x, std::int16_t y, std::int8_t key) {
    if (key == kKeyEsc) return;
    key = to_capital(key);
    cleardevice();
    // random_colour skips the index that getbkcolor reports, so the background has to be in place
    // first.
    setbkcolor(random_back_colour());
    setcolor(random_colour());  // chosen after the new background is set
    settextstyle(0, 0, 24);     // cells of 192 x 192 pixels
    settextjustify(1, 1);
    draw_char(x, y, key);
    delay(200);
    settextstyle(0, 0, 1);
}

namespace {

struct Box {
    std::int16_t left, top, right, bottom;
};
// Three boxes side by side, 210 wide; their centres (105, 315 and 525, at y 225) are where
// spell_three draws the letters.
constexpr std::array<Box, 3> kSpellBoxes = {{
    {0, 150, 210, 300},
    {210, 150, 420, 300},
    {420, 150, 630, 300},
}};

// One axis of the edge wrap: at most one of the two tests moves the point.
std::int16_t wrap_axis(std::int16_t& v, std::int16_t max_v) {
    std::int16_t wraps = 0;
    // With max_v 639, 10 becomes 619 and 630 becomes 20, while 11 to 629 stay. Both targets lie
    // inside that range, so a wrapped point does not wrap straight back.
    if (v <= 10) {
        v = static_cast<std::int16_t>(max_v - 20);
        ++wraps;
    }
    if (v > max_v - 10) {
        v = 20;
        ++wraps;
    }
    return wraps;
}

}  // namespace

void spell_three(std::int8_t a, std::int8_t b, std::int8_t c) {
    const std::array<std::int8_t, 3> letters = {a, b, c};
    std::array<bool, 3> filled = {false, false, false};
    std::int8_t last_key = '-';
    std::int16_t count = 0;

    cleardevice();
    setbkcolor(random_colour());  // a table value: above 15 it changes nothing
    setcolor(next_colour(random_colour()));
    for (const Box& box : kSpellBoxes) rectangle(box.left, box.top, box.right, box.bottom);
    settextstyle(0, 0, 8);  // cells of 64 x 64 pixels
    settextjustify(1, 1);
    draw_char(105, 225, a);
    draw_char(315, 225, b);
    draw_char(525, 225, c);

    while (count < 3) {
        last_key = wait_new_key(last_key);
        // Esc leaves at once, skipping the closing key wait.
        if (last_key == kKeyEsc) return;
        random_three_tones();
        const std::int16_t fill_colour = random_colour();
        setfillstyle(static_cast<std::int16_t>(1 + rand() % 11), fill_colour);
        for (std::size_t i = 0; i < 3; ++i) {
            // A key fills every open box with its letter, so a double letter needs one press and
            // adds 2 to count. The filled flag keeps a repeated key from counting again.
            if (letters[i] == last_key && !filled[i]) {
                filled[i] = true;
                bar(kSpellBoxes[i].left, kSpellBoxes[i].top, kSpellBoxes[i].right,
                    kSpellBoxes[i].bottom);
                ++count;
            }
        }
    }
    flush_keys();
    read_key();
}

// Draws from the current position, which the caller must have set; the line width stays at 3.
void thick_line_to(std::int16_t x, std::int16_t y) {
    setlinestyle(0, 0, 3);
    lineto(x, y);
}

void filled_disc(std::int16_t x, std::int16_t y, std::int16_t radius, std::int16_t colour) {
    setcolor(colour);
    circle(x, y, radius);
    setfillstyle(1, colour);
    fillellipse(x, y, radius, radius);
}

void filled_box(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
                std::int16_t colour) {
    setlinestyle(0, 0, 3);
    setfillstyle(1, colour);
    bar(left, top, right, bottom);
}

void cursor_keys_title(const char* title, std::int16_t title_size) {
    cleardevice();
    setbkcolor(0);
    setcolor(63);  // shows as colour 15
    settextjustify(1, 1);
    settextstyle(0, 0, title_size);
    outtextxy(static_cast<std::int16_t>(screen_max_x / 2),
              static_cast<std::int16_t>(screen_max_y / 2), title);
    settextstyle(0, 0, 3);
    // The division comes before the doubling: (319, 318).
    outtextxy(static_cast<std::int16_t>(screen_max_x / 2),
              static_cast<std::int16_t>((screen_max_y / 3) * 2), "Use Cursor Keys");
}

// Changes x and y in place and returns how many axes wrapped, 0 to 2; a point in a corner moves on
// both.
std::int16_t wrap_at_edges(std::int16_t& x, std::int16_t& y) {
    const std::int16_t y_wraps = wrap_axis(y, screen_max_y);
    const std::int16_t x_wraps = wrap_axis(x, screen_max_x);
    return static_cast<std::int16_t>(y_wraps + x_wraps);
}

}  // namespace pobo
