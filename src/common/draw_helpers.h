// Small drawing routines shared by the key loop, the activities and the
// pictures: one character, the large key, the spelling boxes, thick lines,
// discs, boxes, filled outlines, and the title and edge wrap of the games
// steered with the cursor keys.
#pragma once

#include <array>
#include <cstdint>

#include "platform/graphics.h"

namespace pobo {

void draw_char(std::int16_t x, std::int16_t y, std::int8_t ch);
void show_big_key(std::int16_t x, std::int16_t y, std::int8_t key);
void spell_three(std::int8_t a, std::int8_t b, std::int8_t c);
void thick_line_to(std::int16_t x, std::int16_t y);
void filled_disc(std::int16_t x, std::int16_t y, std::int16_t radius, std::int16_t colour);
void filled_box(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
                std::int16_t colour);
// The title screen of a game steered with the cursor keys (Chase, Draw):
// white on black, the title at its size in the middle, "Use Cursor Keys"
// below.
void cursor_keys_title(const char* title, std::int16_t title_size);
// The edge wrap of those games: off one edge of the screen's 10-pixel
// margin, on at the other, four tests in this order: y <= 10 goes to
// screen_max_y - 20, y > screen_max_y - 10 to 20, then x the same way.
// Keeps the point within x 19..620 and y 20..459; gives how many of the
// tests moved it (0 to 2).
std::int16_t wrap_at_edges(std::int16_t& x, std::int16_t& y);

// fillpoly over a closed outline given as N / 2 x, y pairs: filled in the
// fill style, edged in the current colour and line.
template <std::size_t N>
void fill_outline(const std::array<std::int16_t, N>& points) {
    fillpoly(static_cast<std::int16_t>(N / 2), points.data());
}

// A piece of a picture: the outline filled solid in colour, edged in the
// current colour with a solid 3-pixel line (the line style stays so), as
// filled_box does for a bar.
template <std::size_t N>
void filled_outline(const std::array<std::int16_t, N>& points, std::int16_t colour) {
    setlinestyle(0, 0, 3);
    setfillstyle(1, colour);
    fill_outline(points);
}

}  // namespace pobo
