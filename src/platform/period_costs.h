// How long each operation took on the PC the program was made for: a
// 386-class machine with an ISA VGA card. The machine clock advances by
// these costs, so loops without a delay of their own (the ant's walk, the
// twinkling sky, the car's wheels, the bell's pause) keep their period pace.
// All figures in nanoseconds.
#pragma once

#include <cstdint>

namespace pobo::cost {

// Every graphics call: argument checks and the driver's dispatch, about
// 30 us on a 386 through the BGI far-call interface.
constexpr std::int64_t kGraphicsCallNs = 30'000;
// Queries that read the driver's state (getmaxx, getcolor, textwidth,
// imagesize, ...): a near call that returns a variable, too short to count.
constexpr std::int64_t kGraphicsQueryNs = 0;
// putpixel/getpixel: a call plus a planar read-modify-write through the
// VGA's graphics controller, about 40 us in all.
constexpr std::int64_t kPixelCallNs = 40'000;
// Each pixel of an outline (line, rectangle, circle, arc, ellipse): the
// driver plots outlines pixel by pixel through the graphics controller.
constexpr std::int64_t kOutlinePixelNs = 2'000;
// Each pixel of a fill (bar, polygon and ellipse fills, floodfill,
// cleardevice): spans are written eight pixels a byte, four planes at once.
constexpr std::int64_t kFillPixelNs = 100;
// Text: per character, and per set bit of its glyph (each set bit is drawn
// as an n x n block whose pixels count as fill pixels).
constexpr std::int64_t kTextCharNs = 50'000;
constexpr std::int64_t kTextSetBitNs = 50'000;
// rand: a 32-bit multiply done in 16-bit halves.
constexpr std::int64_t kRandNs = 8'000;
// kbhit: a DOS call (int 21h, function 0Bh).
constexpr std::int64_t kKbhitNs = 400'000;

}  // namespace pobo::cost
