// How long each operation took on the PC the program was made for: a
// 386-class machine with an ISA VGA card. The machine clock advances by
// these costs, so loops without a delay of their own (the ant's walk, the
// twinkling sky, the car's wheels, the bell's pause) keep their period pace.
// All figures in nanoseconds.
//
// tests/pacing_test.cpp times those loops against the pace a child can
// follow; the figures quoted below are what this table gives them, and
// docs/performance.md lists them all.
#pragma once

#include <cstdint>

namespace pobo::cost {

// Every graphics call: argument checks and the driver's dispatch, about
// 30 us on a 386 through the BGI far-call interface.
constexpr std::int64_t kGraphicsCallNs = 30'000;
// Queries that read the driver's state (getmaxx, getcolor, textwidth,
// imagesize, ...): a near call that returns a variable, too short to count.
// The star sky asks getmaxx, getmaxy and getmaxcolor for each of its 1000
// stars.
constexpr std::int64_t kGraphicsQueryNs = 0;
// putpixel/getpixel: a call plus a planar read-modify-write through the
// VGA's graphics controller, about 40 us in all. With rand below, the star
// sky takes 81 ms (50-150 ms) and a twinkle pass 121 ms (80-200 ms).
constexpr std::int64_t kPixelCallNs = 40'000;
// Each pixel of an outline (line, rectangle, circle, arc, ellipse): the
// driver plots outlines pixel by pixel through the graphics controller,
// about 2 us each. A burst of K's 81 thin rings takes 188 ms (130-400 ms).
// A 3-pixel line is charged for all three of its rows, but a 3-pixel curve
// only for the points of its trace, since the period driver widened each
// point in its inner loop: the ship's rainbow arc then takes 8.8-8.9 ms
// (2-15 ms) with the same figure (docs/performance.md).
constexpr std::int64_t kOutlinePixelNs = 2'000;
// Each pixel of a fill (bar, polygon and ellipse fills, floodfill,
// cleardevice): spans are written eight pixels a byte, four planes at once.
// cleardevice takes 31 ms (20-50 ms).
constexpr std::int64_t kFillPixelNs = 100;
// Text, on top of the call. Per character: the driver tests the glyph's 64
// bits one by one, about 13.6 us a bit with the loop's address arithmetic.
// Per set bit: setting up its n x n block, 10 us (the block's pixels count
// as fill pixels). A leg of the ant, 21 arrows at size 2, then takes 22.0
// ms ('^', 12 set bits) to 23.5 ms ('v', 19 set bits), within 20-45 ms for
// every direction; 50 us a character and 50 us a set bit left the '^' leg
// at 14.8 ms.
constexpr std::int64_t kTextCharNs = 870'000;
constexpr std::int64_t kTextSetBitNs = 10'000;
// rand: a 32-bit multiply done in 16-bit halves.
constexpr std::int64_t kRandNs = 8'000;
// kbhit: a DOS call (int 21h, function 0Bh). The bell's pause of 2499
// tests takes 1.0 s (0.7-1.5 s).
constexpr std::int64_t kKbhitNs = 400'000;

}  // namespace pobo::cost
