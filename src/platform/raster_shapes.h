// The rasteriser beneath the graphics services: plain functions that draw
// into a Screen's framebuffer, clip every pixel to it, and report how many
// pixels they computed on the screen or off it, so that the caller can
// charge the period cost of the whole shape.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace pobo::raster {

// How outlines are drawn.
struct Pen {
    std::uint8_t colour = 15;        // colour number 0-15
    std::uint16_t pattern = 0xFFFF;  // one bit per step along the outline, bit 15 first
    int thickness = 1;               // 1 or 3 pixels
};

// How areas are filled: eight rows of eight bits aligned to the screen (row
// y mod 8, bit 7 for x mod 8 = 0); 1 bits take `colour`, 0 bits colour 0.
struct FillStyle {
    std::array<std::uint8_t, 8> rows{};
    std::uint8_t colour = 15;
};

// Patterns 0 (empty) to 11 (the eleven the program uses).
constexpr int kFillPatternCount = 12;
FillStyle make_fill_style(int pattern, std::uint8_t colour);

inline bool on_screen(std::int64_t x, std::int64_t y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

inline void plot(Screen& screen, std::int64_t x, std::int64_t y, std::uint8_t colour) {
    if (on_screen(x, y)) {
        screen.pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
            colour;
    }
}

// Fills x0..x1 (x0 <= x1) of row y with the fill style, clipped.
void fill_span(Screen& screen, const FillStyle& fill, std::int64_t y, std::int64_t x0,
               std::int64_t x1);

// Outlines. Each gives the number of outline pixels computed (thickness
// included), on the screen or not.
std::int64_t draw_line(Screen& screen, const Pen& pen, int x1, int y1, int x2, int y2);
// An elliptical arc from start_deg counter-clockwise to end_deg (0 at three
// o'clock); a sweep of a multiple of 360 between different angles is the
// whole ellipse. rx == ry gives circles and circular arcs.
std::int64_t draw_ellipse(Screen& screen, const Pen& pen, int cx, int cy, int rx, int ry,
                          int start_deg, int end_deg);

// Fills. Each gives the number of fill pixels computed, on the screen or not.
std::int64_t fill_bar(Screen& screen, const FillStyle& fill, int left, int top, int right,
                      int bottom);
// Even-odd scanline fill of the polygon through `count` points (x, y pairs).
std::int64_t fill_polygon(Screen& screen, const FillStyle& fill, const std::int16_t* points,
                          int count);
// The inside of the ellipse whose outline draw_ellipse draws.
std::int64_t fill_ellipse(Screen& screen, const FillStyle& fill, int cx, int cy, int rx, int ry);
// The 4-connected region around (x, y) of pixels other than `border`.
std::int64_t flood_fill(Screen& screen, const FillStyle& fill, int x, int y, std::uint8_t border);

// Text in the 8x8 font, each glyph pixel an n x n block, cells side by side
// from (left, top). A cell not wholly on the screen is skipped.
struct TextCount {
    std::int64_t characters = 0;
    std::int64_t set_bits = 0;  // set glyph pixels of all characters, drawn or skipped
};
TextCount draw_text(Screen& screen, std::uint8_t colour, int size, std::int64_t left,
                    std::int64_t top, const char* text);

}  // namespace pobo::raster
