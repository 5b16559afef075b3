// The graphics services: pixel colours at named points after each kind of
// drawing, the state rules, the failure rule and the period costs.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/machine.h"
#include "platform/period_costs.h"

namespace pobo {
namespace {

// Drives the Borland-style graphics calls against an in-memory machine and reads the results back
// from its framebuffer, drawing state and simulated clock. The calls take no machine argument; a
// MachineScope ties them to the machine under test, so one must be alive around every call. The
// fixture starts graphics first, while the failure tests build their own bare machines. Pixels
// hold colour numbers, not RGB, and the helpers count, bound or match those numbers. State carries
// over within a test: cleardevice wipes pixels but keeps text style and justification, whereas
// initgraph resets everything, so table-driven tests choose between them.
constexpr std::uint8_t kFullBlock = 219;  // the solid 8x8 block of the code page

// A fresh machine with graphics started, as the program starts them.
class GraphicsTest : public ::testing::Test {
protected:
    // The initialisers rely on the declaration order of the members: machine_ is built before
    // scope_ dereferences it. initgraph has to wait for the body, because it acts on the machine
    // the scope has made current.
    GraphicsTest() : machine_(std::make_unique<Machine>()), scope_(*machine_) {
        std::int16_t driver = 0;
        std::int16_t mode = 0;
        initgraph(&driver, &mode, "");
    }

    Screen& screen() { return machine_->screen; }
    std::uint8_t at(int x, int y) const { return machine_->screen.at(x, y); }

    // Compares raw framebuffer values, so a palette change does not affect the count. Each
    // comparison adds 0 or 1.
    int count_colour(std::uint8_t colour) const {
        int n = 0;
        for (const std::uint8_t p : machine_->screen.pixels) n += p == colour;
        return n;
    }

    // Both corners are inclusive, so a single pixel has left == right and top == bottom. A box
    // with right < left is empty, but emptiness is not normalised: the default (0,0)-(-1,-1) does
    // not equal the empty box that bounds_of returns.
    struct Box {
        int left = 0, top = 0, right = -1, bottom = -1;
        bool operator==(const Box& o) const {
            return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
        }
        // Lets GoogleTest print the corners when two boxes differ, instead of a dump of raw bytes.
        friend std::ostream& operator<<(std::ostream& out, const Box& b) {
            return out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom
                       << ")";
        }
    };
    // The smallest box around every pixel of the colour.
    Box bounds_of(std::uint8_t colour) const {
        // Starts inside out, so the first matching pixel sets all four sides. With no match the
        // box comes back unchanged as (640,480)-(-1,-1), a value that tests for undrawn text
        // compare against exactly.
        Box box{kScreenWidth, kScreenHeight, -1, -1};
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (at(x, y) != colour) continue;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
        return box;
    }

    // Every pixel of the 8n x 8n cell at (left, top) shows the glyph of
    // `ch`: set bits in `ink`, the rest in `paper`.
    void expect_glyph(std::uint8_t ch, int n, int left, int top, std::uint8_t ink,
                      std::uint8_t paper) const {
        // A glyph is eight bytes, one per row from the top, with bit 7 as the leftmost pixel.
        const Glyph& glyph = kFont8x8[ch];
        for (int y = 0; y < 8 * n; ++y) {
            for (int x = 0; x < 8 * n; ++x) {
                // Integer division maps each n x n block of the screen onto one glyph bit. At n =
                // 3, x = 7 gives column 7 / 3 = 2, which is bit 5 of the row.
                const bool set = (glyph[y / n] >> (7 - x / n)) & 1u;
                // A failed ASSERT leaves this helper only; the calling test carries on with its
                // next statement. Stopping at the first wrong pixel keeps a large glyph from
                // reporting thousands of failures.
                ASSERT_EQ(at(left + x, top + y), set ? ink : paper)
                    << "glyph " << int(ch) << " pixel (" << left + x << "," << top + y << ")";
            }
        }
    }

    // Gives the number of lit pixels at size 1. At size n each lit bit covers n * n pixels, which
    // is how the size 24 and cost tests use it.
    static int set_bits(std::uint8_t ch) {
        int bits = 0;
        for (const std::uint8_t row : kFont8x8[ch]) {
            for (int b = 0; b < 8; ++b) bits += (row >> b) & 1u;
        }
        return bits;
    }

    std::unique_ptr<Machine> machine_;  // on the heap, so overruns hit a guard zone
    // Must stay declared after machine_: members are destroyed in reverse order, so the scope ends
    // while the machine it refers to still exists.
    MachineScope scope_;
};

TEST_F(GraphicsTest, StartsInTheDocumentedState) {
    EXPECT_TRUE(machine_->graphics_on);
    EXPECT_EQ(screen().mode, ScreenMode::kGraphics);
    EXPECT_EQ(getcolor(), 15);
    EXPECT_EQ(getbkcolor(), 0);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    EXPECT_EQ(getmaxcolor(), 15);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    const GraphicsState& g = machine_->gfx;
    EXPECT_EQ(g.fill.pattern, 1);
    EXPECT_EQ(g.fill.colour, 15);
    EXPECT_EQ(g.line.style, SOLID_LINE);
    EXPECT_EQ(g.line.thickness, 1);
    EXPECT_EQ(g.text.size, 1);
    // Horizontal 0 with vertical 2 puts the top left corner of the text at the given point, as the
    // justification test shows.
    EXPECT_EQ(g.justify.horizontal, 0);
    EXPECT_EQ(g.justify.vertical, 2);
    viewporttype view;
    getviewsettings(&view);
    EXPECT_EQ(view.left, 0);
    EXPECT_EQ(view.top, 0);
    EXPECT_EQ(view.right, 639);
    EXPECT_EQ(view.bottom, 479);
    EXPECT_EQ(view.clip, 1);
}

TEST_F(GraphicsTest, InitgraphAgainResetsScreenPaletteAndState) {
    setbkcolor(3);
    setcolor(4);
    setfillstyle(5, 2);
    bar(0, 0, 99, 99);
    moveto(50, 60);
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    initgraph(&driver, &mode, "");
    // initgraph reports through its in-out argument: a negative driver means failure, as the test
    // with graphics unavailable checks.
    EXPECT_GE(driver, 0);
    EXPECT_EQ(screen().palette[0], 0);
    EXPECT_EQ(getbkcolor(), 0);
    EXPECT_EQ(getcolor(), 15);
    EXPECT_EQ(getx(), 0);
    // This point lay inside the bar drawn above, so it shows that the old picture is gone.
    EXPECT_EQ(at(10, 10), 0);
    EXPECT_EQ(count_colour(0), kScreenWidth * kScreenHeight);
}

// The empty fill and the eleven patterns, rows top to bottom, written out independently
// of the rasteriser's own table.
constexpr std::array<std::array<std::uint8_t, 8>, 12> kExpectedPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
    {0xff, 0xff, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0xe0, 0xc1, 0x83, 0x07, 0x0e, 0x1c, 0x38, 0x70},
    {0xf0, 0x78, 0x3c, 0x1e, 0x0f, 0x87, 0xc3, 0xe1},
    {0xa5, 0xd2, 0x69, 0xb4, 0x5a, 0x2d, 0x96, 0x4b},
    {0xff, 0x88, 0x88, 0x88, 0xff, 0x88, 0x88, 0x88},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
    {0xcc, 0x33, 0xcc, 0x33, 0xcc, 0x33, 0xcc, 0x33},
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
}};

TEST_F(GraphicsTest, EveryFillPatternTilesTheScreenFromItsTopLeft) {
    // Starts at 1 because entry 0 of the table is the empty fill; the entry is there so that the
    // index equals the pattern number.
    for (int pattern = 1; pattern <= 11; ++pattern) {
        SCOPED_TRACE("pattern " + std::to_string(pattern));
        setfillstyle(1, 2);
        bar(0, 0, 639, 479);  // colour 2 everywhere, so 0 bits visibly take colour 0
        setfillstyle(pattern, 14);
        // Were the tiles anchored to the bar's corner, they would be shifted by 3 columns and 5
        // rows and the comparison below would fail.
        bar(3, 5, 636, 470);  // a bar that starts off the 8-pixel grid
        // Each start is a multiple of 8 and each 8x8 cell lies wholly inside the bar, so one full
        // tile is checked near the top left, in the middle and near the bottom right.
        for (const auto& [x0, y0] : {std::pair{8, 8}, std::pair{320, 240}, std::pair{624, 456}}) {
            for (int y = y0; y < y0 + 8; ++y) {
                for (int x = x0; x < x0 + 8; ++x) {
                    // Screen coordinates, not bar coordinates, select the bit. For pattern 3 at
                    // (14, 9), row 9 % 8 = 1 is 0x02 and bit 7 - 14 % 8 = 1 is set, so colour 14
                    // is expected.
                    const bool set = (kExpectedPatterns[pattern][y % 8] >> (7 - x % 8)) & 1u;
                    ASSERT_EQ(at(x, y), set ? 14 : 0) << "(" << x << "," << y << ")";
                }
            }
        }
        EXPECT_EQ(at(2, 100), 2) << "outside the bar";
    }
}

TEST_F(GraphicsTest, PatternThreeAtNamedPoints) {
    setfillstyle(1, 2);
    bar(0, 0, 639, 479);
    setfillstyle(3, 14);
    bar(9, 1, 40, 20);
    // Row 1 of pattern 3 is 02: only x mod 8 = 6 is set there. Aligned to
    // the bar's corner instead, (16, 1) would be its set pixel.
    struct Case {
        int x, y;
        std::uint8_t colour;
    };
    // The points cover set and clear bits plus the bar's surroundings. (13, 2) reads row 2, 0x04,
    // at bit 2; (15, 8) wraps to row 0, 0x01, at bit 0. (8, 1) and (9, 0) lie just outside the bar
    // and keep colour 2.
    for (const Case& c : std::vector<Case>{
             {14, 1, 14}, {16, 1, 0}, {9, 1, 0}, {13, 2, 14}, {15, 8, 14}, {8, 1, 2}, {9, 0, 2}}) {
        EXPECT_EQ(at(c.x, c.y), c.colour) << "(" << c.x << "," << c.y << ")";
    }
}

TEST_F(GraphicsTest, ColoursAreUsedModuloSixteen) {
    struct Case {
        std::int16_t colour;
        std::uint8_t shown;
    };
    // The screen is not cleared between cases, and 16 follows 7 on purpose of value: it maps to 0,
    // so its pixels must overwrite the 7s left by the case before.
    for (const Case& c : std::vector<Case>{{20, 4}, {56, 8}, {63, 15}, {7, 7}, {16, 0}}) {
        SCOPED_TRACE("colour " + std::to_string(c.colour));
        putpixel(5, 5, c.colour);
        EXPECT_EQ(at(5, 5), c.shown);
        setcolor(c.colour);
        // The reduction happens when a pixel is drawn, not when the colour is stored: after
        // setcolor(20), getcolor returns 20 while the line shows 4.
        EXPECT_EQ(getcolor(), c.colour) << "kept as given";
        line(10, 10, 20, 10);
        EXPECT_EQ(at(15, 10), c.shown);
        setfillstyle(1, c.colour);
        bar(30, 30, 40, 40);
        EXPECT_EQ(at(35, 35), c.shown);
        outtextxy(100, 100, "\xdb");
        // Reads the glyph's own top left bit to decide whether the pixel should be lit, so this
        // check does not depend on the block being solid.
        EXPECT_EQ(at(100, 100), kFont8x8[kFullBlock][0] & 0x80 ? c.shown : 0);
    }
}

TEST_F(GraphicsTest, BackgroundColourGoesThroughPaletteEntryZero) {
    bar(10, 10, 20, 20);
    setbkcolor(3);
    EXPECT_EQ(screen().palette[0], 3);
    EXPECT_EQ(getbkcolor(), 3);
    EXPECT_EQ(at(0, 0), 0) << "pixels keep colour number 0; only what it shows changes";
    // Entry 0 now shows colour 3, cyan, although the framebuffer still holds 0 at that pixel.
    EXPECT_EQ(screen().rgb(0), 0x00AAAAu);
    EXPECT_EQ(screen().rgb(15), 0xFFFFFFu);
    // Unlike the drawing colour, a background outside 0 to 15 is not reduced modulo 16. The call
    // is ignored: 20 would otherwise have set entry 0 to 4.
    for (const std::int16_t ignored : {20, 16, -1, 63}) {
        setbkcolor(ignored);
        EXPECT_EQ(screen().palette[0], 3) << ignored;
        EXPECT_EQ(getbkcolor(), 3) << ignored;
    }
    setbkcolor(15);
    EXPECT_EQ(screen().palette[0], 15);
    EXPECT_EQ(screen().palette[15], 15) << "other entries stay";
}

TEST_F(GraphicsTest, CleardeviceClearsToColourZeroAndHomesThePosition) {
    setfillstyle(1, 5);
    bar(0, 0, 639, 479);
    setbkcolor(4);
    moveto(100, 200);
    cleardevice();
    // Pixels become number 0 even though the background is 4; the background shows through palette
    // entry 0, which the clear leaves alone.
    EXPECT_EQ(count_colour(0), kScreenWidth * kScreenHeight);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    EXPECT_EQ(getbkcolor(), 4);

    // Uses the fill style set at the start of the test and dirties the screen again, so that
    // clearviewport has something to clear.
    bar(0, 0, 639, 479);
    moveto(100, 200);
    clearviewport();
    EXPECT_EQ(count_colour(0), kScreenWidth * kScreenHeight);
    EXPECT_EQ(getx(), 0);
}

TEST_F(GraphicsTest, BarFillsTheSameRectangleWhateverTheCornerOrder) {
    struct Corners {
        std::int16_t x1, y1, x2, y2;
    };
    for (const Corners& c :
         std::vector<Corners>{{10, 5, 30, 20}, {30, 20, 10, 5}, {30, 5, 10, 20}, {10, 20, 30, 5}}) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " " +
                     std::to_string(c.x2) + "," + std::to_string(c.y2));
        cleardevice();
        setfillstyle(1, 6);
        setcolor(12);
        bar(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(bounds_of(6), (Box{10, 5, 30, 20}));
        // Both corners belong to the bar: columns 10 to 30 are 21 and rows 5 to 20 are 16, giving
        // 336 pixels.
        EXPECT_EQ(count_colour(6), 21 * 16);
        EXPECT_EQ(count_colour(12), 0) << "a bar has no outline";
    }
}

TEST_F(GraphicsTest, LinesAreOneOrThreePixelsWide) {
    // Width is measured across the line's main direction: down a column for flat, shallow and
    // 45-degree lines, along a row for upright and steep ones. Measuring a steep line down a
    // column would count its length as well.
    struct Case {
        const char* name;
        std::int16_t thickness;
        std::int16_t x1, y1, x2, y2;
        bool across_columns;  // measure the width down a column (else along a row)
        int at;               // which column or row
        int width;
    };
    for (const Case& c : std::vector<Case>{
             {"flat thin", 1, 100, 100, 200, 100, true, 150, 1},
             {"flat thick", 3, 100, 100, 200, 100, true, 150, 3},
             {"upright thick", 3, 100, 100, 100, 200, false, 150, 3},
             {"shallow thick", 3, 100, 100, 200, 150, true, 150, 3},
             {"steep thick", 3, 100, 100, 150, 200, false, 150, 3},
             {"rising thick", 3, 100, 200, 200, 100, true, 150, 3},
         }) {
        SCOPED_TRACE(c.name);
        cleardevice();
        setlinestyle(SOLID_LINE, 0, c.thickness);
        line(c.x1, c.y1, c.x2, c.y2);
        int width = 0;
        // Scans the whole column or row, so a stray pixel far from the line also spoils the count.
        for (int i = 0; i < (c.across_columns ? kScreenHeight : kScreenWidth); ++i) {
            width += c.across_columns ? at(c.at, i) == 15 : at(i, c.at) == 15;
        }
        EXPECT_EQ(width, c.width);
    }
    cleardevice();
    setlinestyle(SOLID_LINE, 0, 3);
    line(100, 100, 200, 100);
    // Thickness 3 adds one row on each side of the line but nothing at its ends: x still runs from
    // 100 to 200.
    EXPECT_EQ(bounds_of(15), (Box{100, 99, 200, 101}));
}

TEST_F(GraphicsTest, ThickRectanglesHaveSquareCorners) {
    setlinestyle(SOLID_LINE, 0, 3);
    rectangle(200, 150, 100, 100);  // corners in either order
    // The outline reaches one pixel beyond the given corners in both directions. The flat line
    // tested above stops flush at its end points, so sides drawn that way would leave corner
    // pixels such as (99, 99) empty.
    EXPECT_EQ(bounds_of(15), (Box{99, 99, 201, 151}));
    for (const auto& [x, y] :
         {std::pair{99, 99}, std::pair{201, 99}, std::pair{99, 151}, std::pair{201, 151}}) {
        EXPECT_EQ(at(x, y), 15) << "(" << x << "," << y << ")";
    }
    EXPECT_EQ(at(102, 102), 0) << "inside";
    // The innermost pixel of the 3-pixel rim, which covers 99 to 101; 102 is the first one inside.
    EXPECT_EQ(at(101, 101), 15);
}

TEST_F(GraphicsTest, DottedLinesLeaveGaps) {
    line(0, 10, 63, 10);
    EXPECT_EQ(count_colour(15), 64);
    cleardevice();
    setlinestyle(DOTTED_LINE, 0, 1);
    line(0, 10, 63, 10);
    // Half of the 64 pixels are drawn, starting with the one at x = 0.
    EXPECT_EQ(count_colour(15), 32);
    EXPECT_EQ(at(0, 10), 15) << "a dotted line starts with a dot";
}

TEST_F(GraphicsTest, PositionMovesWithLinetoAndLinerel) {
    moveto(10, 10);
    lineto(20, 10);
    EXPECT_EQ(getx(), 20);
    EXPECT_EQ(gety(), 10);
    // The arguments are offsets from the current position: (20, 10) plus (0, 10) ends at (20, 20).
    linerel(0, 10);
    EXPECT_EQ(getx(), 20);
    EXPECT_EQ(gety(), 20);
    EXPECT_EQ(at(15, 10), 15);
    EXPECT_EQ(at(20, 15), 15);
    line(100, 100, 110, 110);
    EXPECT_EQ(getx(), 20) << "line leaves the position alone";
}

TEST_F(GraphicsTest, ArcsRunCounterClockwiseFromThreeOClock) {
    struct Case {
        std::int16_t start, end;
        bool right, top, left, bottom;  // which of the four axis points are drawn
    };
    // Centre (320, 240), radius 100: right (420, 240), top (320, 140),
    // left (220, 240), bottom (320, 340).
    for (const Case& c : std::vector<Case>{
             {0, 360, true, true, true, true},
             {0, 90, true, true, false, false},
             {90, 180, false, true, true, false},
             {180, 360, true, false, true, true},  // both end angles belong to the arc
             {181, 359, false, false, false, true},
             {270, 90, true, true, false, true},
             {45, 135, false, true, false, false},
         }) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        cleardevice();
        arc(320, 240, c.start, c.end, 100);
        EXPECT_EQ(at(420, 240) == 15, c.right);
        EXPECT_EQ(at(320, 140) == 15, c.top);
        EXPECT_EQ(at(220, 240) == 15, c.left);
        EXPECT_EQ(at(320, 340) == 15, c.bottom);
        cleardevice();
        // Same angles with a vertical radius of 50, so the top and bottom points move to 240 - 50
        // = 190 and 240 + 50 = 290 while left and right stay.
        ellipse(320, 240, c.start, c.end, 100, 50);
        EXPECT_EQ(at(420, 240) == 15, c.right);
        EXPECT_EQ(at(320, 190) == 15, c.top);
        EXPECT_EQ(at(220, 240) == 15, c.left);
        EXPECT_EQ(at(320, 290) == 15, c.bottom);
    }
    cleardevice();
    circle(320, 240, 100);
    EXPECT_EQ(bounds_of(15), (Box{220, 140, 420, 340}));
    EXPECT_EQ(at(320, 240), 0);
}

TEST_F(GraphicsTest, FillellipseDrawsOutlineAndFillAndCanBeWipedExactly) {
    // Drawn as 15, since 63 modulo 16 is 15; the checks below look for 15.
    setcolor(63);
    setfillstyle(1, 4);
    fillellipse(200, 200, 50, 25);
    EXPECT_EQ(at(200, 200), 4);
    // Fill reaches the pixel next to the outline with no gap, while the outline itself, at x =
    // 250, is not covered by the fill.
    EXPECT_EQ(at(249, 200), 4);
    EXPECT_EQ(at(250, 200), 15);
    EXPECT_EQ(at(200, 175), 15);
    EXPECT_EQ(at(150, 200), 15);
    EXPECT_EQ(at(251, 200), 0);
    EXPECT_EQ(at(200, 174), 0);
    EXPECT_EQ(bounds_of(15), (Box{150, 175, 250, 225}));
    // The saucer's erase: the same ellipse again, outline and fill in colour 0.
    setcolor(getbkcolor());
    // getbkcolor returns 0 here. Any pixel that the second call missed, in outline or fill, would
    // keep 15 or 4 and make the count below fall short.
    setfillstyle(1, getbkcolor());
    fillellipse(200, 200, 50, 25);
    EXPECT_EQ(count_colour(0), kScreenWidth * kScreenHeight);
}

TEST_F(GraphicsTest, FillpolyFillsBothLobesOfABowTie) {
    // Five x, y pairs, with the last repeating the first to close the shape. The two diagonals
    // cross at (150, 150) and the vertical edges at x = 100 and x = 200 close the lobes.
    const std::int16_t bow_tie[] = {100, 100, 200, 200, 200, 100, 100, 200, 100, 100};
    setcolor(4);
    setfillstyle(1, 2);
    // The first argument counts points, not array elements: 5 for ten numbers.
    fillpoly(5, bow_tie);
    EXPECT_EQ(at(110, 150), 2) << "left lobe";
    EXPECT_EQ(at(190, 150), 2) << "right lobe";
    EXPECT_EQ(at(150, 110), 0) << "above the crossing";
    EXPECT_EQ(at(150, 190), 0) << "below the crossing";
    EXPECT_EQ(at(150, 150), 4) << "the crossing is outline";
    EXPECT_EQ(at(100, 150), 4) << "left edge";
    EXPECT_EQ(at(200, 150), 4) << "right edge";
    EXPECT_EQ(bounds_of(4), (Box{100, 100, 200, 200}));
}

TEST_F(GraphicsTest, FloodfillStopsAtTheBorderColourAndUsesThePattern) {
    setcolor(4);
    rectangle(10, 10, 50, 40);
    putpixel(30, 25, 9);  // a stray pixel inside is filled over
    setfillstyle(2, 14);  // rows ff ff 00 00: rows 0, 1 set, rows 2, 3 clear
    // Only the border colour 4 stops the fill; any other colour, such as the stray 9, is painted
    // over. The pattern follows screen rows: 17 % 8 = 1 is a set row, 18 % 8 = 2 a clear one,
    // which is written as colour 0.
    floodfill(30, 20, 4);
    EXPECT_EQ(at(30, 17), 14);
    EXPECT_EQ(at(30, 18), 0);
    EXPECT_EQ(at(30, 25), 14);
    EXPECT_EQ(at(11, 16), 14);
    EXPECT_EQ(at(10, 16), 4) << "border kept";
    EXPECT_EQ(at(9, 16), 0) << "outside left alone";
    EXPECT_EQ(at(60, 16), 0);
    // Top and bottom have 41 pixels each (x 10 to 50); the sides add 29 each, their 31 rows less
    // the corners already counted.
    EXPECT_EQ(count_colour(4), 2 * 41 + 2 * 29);

    // Seeds on the border or off the screen fill nothing.
    const std::vector<std::uint8_t> before(screen().pixels.begin(), screen().pixels.end());
    // This seed lies on the left border, and the next two are off the screen to the left and below
    // row 479.
    floodfill(10, 20, 4);
    floodfill(-1, 20, 4);
    floodfill(30, 480, 4);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen().pixels.begin()));
}

TEST_F(GraphicsTest, FloodfillEndsWhenThePatternWritesTheBorderColour) {
    setcolor(6);
    rectangle(100, 100, 200, 200);
    // Set bits turn into border colour and clear bits into 0, the same value as the unfilled
    // inside. A fill that judged by colour alone which pixels were done could be cut off by its
    // own output or visit the zeros again without end.
    setfillstyle(9, 6);  // half of the pixels take the border colour itself
    floodfill(150, 150, 6);
    EXPECT_EQ(at(104, 104), 6);  // row 104 mod 8 = 0: cc, x mod 8 = 0 set
    EXPECT_EQ(at(106, 104), 0);
    // The whole screen, with no border anywhere: every pixel is filled.
    cleardevice();
    setfillstyle(1, 3);
    floodfill(320, 240, 12);
    EXPECT_EQ(count_colour(3), kScreenWidth * kScreenHeight);
}

TEST_F(GraphicsTest, FloodfillInsideAThickCircleStaysInside) {
    // A wheel: rim 3 pixels thick, filled from its centre up to the rim.
    setcolor(1);
    setlinestyle(SOLID_LINE, 0, 3);
    circle(220, 320, 45);
    setfillstyle(1, 2);
    floodfill(220, 320, 1);
    EXPECT_EQ(at(220, 320), 2);
    // With a radius of 45 and a thickness of 3 the rim covers distances 44 to 46. This point is 43
    // above the centre, so it is fill; the next one is 45 above, so it is rim.
    EXPECT_EQ(at(220, 277), 2);
    EXPECT_EQ(at(220, 275), 1);
    EXPECT_EQ(at(220, 370), 0);
    EXPECT_EQ(at(0, 0), 0);
    const Box filled = bounds_of(2);
    // A leak through a gap in the rim would spread across the screen and push these bounds past
    // the circle.
    EXPECT_GE(filled.left, 220 - 45);
    EXPECT_LE(filled.right, 220 + 45);
}

TEST_F(GraphicsTest, PutimageXorTwiceRestoresTheScreen) {
    setfillstyle(4, 5);
    bar(90, 40, 160, 110);
    setcolor(10);
    circle(120, 70, 20);
    setfillstyle(7, 3);
    bar(300, 200, 400, 300);
    const std::vector<std::uint8_t> before(screen().pixels.begin(), screen().pixels.end());

    // Four header bytes plus one byte per pixel: 95 to 151 and 45 to 101 are 57 each, so 4 + 3249
    // = 3253. Swapped corners give the same size.
    ASSERT_EQ(imagesize(95, 45, 151, 101), 4u + 57u * 57u);
    EXPECT_EQ(imagesize(151, 101, 95, 45), 4u + 57u * 57u);
    std::vector<std::uint8_t> image(imagesize(95, 45, 151, 101));
    getimage(95, 45, 151, 101, image.data());
    // The header holds width, then height, each as 16 bits with the low byte first; the pixels
    // follow from byte 4, row by row.
    EXPECT_EQ(image[0] | image[1] << 8, 57);
    EXPECT_EQ(image[2] | image[3] << 8, 57);
    EXPECT_EQ(image[4], at(95, 45));

    // The positions cover open screen, the image's own source, an overhang at the right and bottom
    // (600 + 57 > 640) and one at the left and top.
    for (const auto& [x, y] :
         {std::pair{319, 239}, std::pair{95, 45}, std::pair{600, 450}, std::pair{-20, -30}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        // Has to be read before the first putimage changes the pixel. std::max keeps the
        // coordinates on the screen for the negative position, where the value is not checked.
        const std::uint8_t under = at(std::max(x, 0) + 30, std::max(y, 0) + 20);
        putimage(std::int16_t(x), std::int16_t(y), image.data(), XOR_PUT);
        if (x >= 0 && y >= 0) {
            // Offset (30, 20) in the image is byte 4 + 20 * 57 + 30 = 1174.
            EXPECT_EQ(at(x + 30, y + 20), under ^ image[4 + 20 * 57 + 30]);
        }
        // XOR with the same value twice cancels out, so pixels return to what they were. That
        // holds only if both calls clip the image identically.
        putimage(std::int16_t(x), std::int16_t(y), image.data(), XOR_PUT);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), screen().pixels.begin()));
    }
}

TEST_F(GraphicsTest, GetimageReadsOffScreenPixelsAsZero) {
    setfillstyle(1, 9);
    bar(0, 0, 639, 479);
    // Both corners count, so -2 to 1 is 4 pixels each way and the buffer has 4 + 16 bytes.
    std::vector<std::uint8_t> image(imagesize(-2, -2, 1, 1));
    getimage(-2, -2, 1, 1, image.data());
    EXPECT_EQ(image[0], 4);
    EXPECT_EQ(image[2], 4);
    EXPECT_EQ(image[4 + 0], 0) << "(-2, -2)";
    // Row 2, column 1 of the image is screen point (-2 + 1, -2 + 2) = (-1, 0). Off-screen pixels
    // still occupy their place, so the visible ones are not shifted.
    EXPECT_EQ(image[4 + 2 * 4 + 1], 0) << "(-1, 0)";
    EXPECT_EQ(image[4 + 2 * 4 + 2], 9) << "(0, 0)";
    EXPECT_EQ(image[4 + 3 * 4 + 3], 9) << "(1, 1)";
}

TEST_F(GraphicsTest, TextIsPlacedByEachJustification) {
    // The bounding boxes below equal the character cells only if this glyph lights all 64 pixels,
    // so the test stops here if it does not.
    ASSERT_EQ(kFont8x8[kFullBlock], (Glyph{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}))
        << "the code page's full block";
    // Two full blocks at size 2: 32 x 16 pixels, against the point (100, 100).
    struct Case {
        std::int16_t horizontal, vertical;
        int left, top;
    };
    // Horizontal 0, 1, 2 puts the point at the left, centre or right of the text; vertical 0, 1, 2
    // puts it at the bottom, centre or top. Centred both ways, the 32 x 16 text starts at 100 - 16
    // = 84 and 100 - 8 = 92.
    for (const Case& c : std::vector<Case>{
             {0, 2, 100, 100},
             {1, 2, 84, 100},
             {2, 2, 68, 100},
             {0, 1, 100, 92},
             {1, 1, 84, 92},
             {2, 1, 68, 92},
             {0, 0, 100, 84},
             {1, 0, 84, 84},
             {2, 0, 68, 84},
         }) {
        SCOPED_TRACE(std::to_string(c.horizontal) + "," + std::to_string(c.vertical));
        cleardevice();
        settextstyle(0, 0, 2);
        settextjustify(c.horizontal, c.vertical);
        outtextxy(100, 100, "\xdb\xdb");
        EXPECT_EQ(bounds_of(15), (Box{c.left, c.top, c.left + 31, c.top + 15}));
        EXPECT_EQ(count_colour(15), 32 * 16);
    }
    EXPECT_EQ(textwidth("\xdb\xdb"), 32);
}

TEST_F(GraphicsTest, SizeTwentyFourCharacterIsCentredOnTheMiddle) {
    ASSERT_EQ(kFont8x8[kFullBlock], (Glyph{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
    settextstyle(0, 0, 24);
    settextjustify(1, 1);
    outtextxy(319, 239, "\xdb");
    // The cell is 8 * 24 = 192 pixels wide. Half of that, 96, is taken from (319, 239) to give
    // (223, 143), and the last pixel is 191 further on.
    EXPECT_EQ(bounds_of(15), (Box{223, 143, 414, 334}));
    EXPECT_EQ(count_colour(15), 192 * 192);

    // A real letter: each glyph pixel a 24 x 24 block in the same cell.
    cleardevice();
    setcolor(12);
    // Size and justification survive cleardevice, so the letter lands in the same cell as the
    // block.
    outtextxy(319, 239, "W");
    expect_glyph('W', 24, 223, 143, 12, 0);
    EXPECT_EQ(count_colour(12), set_bits('W') * 24 * 24);
}

TEST_F(GraphicsTest, OnlySetPixelsOfAGlyphAreDrawn) {
    setfillstyle(1, 2);
    bar(0, 0, 639, 479);
    setcolor(14);
    settextstyle(0, 0, 3);
    outtextxy(40, 50, "Ab");
    // The paper colour is 2, the bar underneath: clear bits leave the old pixels as they are. The
    // second cell starts one character width on, at 40 + 3 * 8 = 64.
    expect_glyph('A', 3, 40, 50, 14, 2);
    expect_glyph('b', 3, 64, 50, 14, 2);
}

TEST_F(GraphicsTest, DigitZeroIsDrawnWithTheGlyphOfTheLetterO) {
    settextstyle(0, 0, 2);
    outtextxy(10, 10, "0");
    expect_glyph('O', 2, 10, 10, 15, 0);
    outtextxy(10, 40, "x0y");
    // The zero is the second character, so its cell starts at 10 + 2 * 8 = 26.
    expect_glyph('O', 2, 26, 40, 15, 0);
}

TEST_F(GraphicsTest, SizeZeroCountsAsOneAndUserCharSizeChangesNothing) {
    settextstyle(0, 0, 0);
    EXPECT_EQ(textwidth("abc"), 24);
    outtextxy(0, 0, "A");
    expect_glyph('A', 1, 0, 0, 15, 0);
    settextstyle(0, 0, 2);
    setusercharsize(3, 1, 3, 1);
    EXPECT_EQ(textwidth("abc"), 48);
}

TEST_F(GraphicsTest, ACharacterWhoseCellLeavesTheScreenIsNotDrawn) {
    ASSERT_EQ(kFont8x8[kFullBlock], (Glyph{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
    struct Case {
        const char* name;
        std::int16_t x, y;
        // Cases that draw nothing must spell out the empty box exactly as bounds_of returns it,
        // because a default Box compares unequal to it.
        Box drawn;  // left > right: nothing drawn
    };
    const char* const text = "\xdb\xdb";  // two 8 x 8 cells
    // Clipping drops whole cells, not pixels. At x = 628 the second cell would span 636 to 643 and
    // is left out entirely. At x = -4 the first cell is skipped but still advances the position,
    // so the second appears at 4.
    for (const Case& c : std::vector<Case>{
             {"second cell past the right edge", 628, 0, {628, 0, 635, 7}},
             {"both cells touch the right edge", 624, 0, {624, 0, 639, 7}},
             {"first cell past the left edge", -4, 10, {4, 10, 11, 17}},
             {"cells past the bottom", 0, 475, {kScreenWidth, kScreenHeight, -1, -1}},
             {"cells on the last rows", 0, 472, {0, 472, 15, 479}},
             {"cells above the top", 300, -1, {kScreenWidth, kScreenHeight, -1, -1}},
         }) {
        SCOPED_TRACE(c.name);
        cleardevice();
        outtextxy(c.x, c.y, text);
        EXPECT_EQ(bounds_of(15), c.drawn);
    }
}

// Shapes far off the screen draw what shows and nothing else: every
// framebuffer value stays a colour number, and the state around the
// framebuffer stays untouched.
TEST_F(GraphicsTest, OffScreenShapesStayInsideTheFramebuffer) {
    const std::int16_t far_star[] = {-20000, 15000, -19000, 17000, -18000, 15000, -16000, 14000,
                                     -18000, 13000, -19000, 11000, -20000, 13000, -22000, 14000};
    // Uses the extremes of the 16-bit range. A difference such as 32767 - (-32768) = 65535 does
    // not fit in 16 bits, so edge arithmetic needs a wider type.
    const std::int16_t huge_star[] = {-32768, 0, 32767, 100, -100, -32768, 300, 32767, 200, -32768};
    const std::vector<std::pair<const char*, std::function<void()>>> shapes = {
        {"circle radius 400 at the middle", [] { circle(319, 239, 400); }},
        {"circle radius 400 at (-500,-500)", [] { circle(-500, -500, 400); }},
        {"circle radius 30000", [] { circle(320, 240, 30000); }},
        {"thick circle at a corner",
         [] {
             setlinestyle(0, 0, 3);
             circle(0, 0, 100);
         }},
        {"long diagonal", [] { line(-30000, -30000, 30000, 30000); }},
        {"thick long diagonal",
         [] {
             setlinestyle(0, 0, 3);
             line(30000, -30000, -30000, 30000);
         }},
        {"lines along the edges",
         [] {
             setlinestyle(0, 0, 3);
             rectangle(0, 0, 639, 479);
         }},
        {"dots at -1",
         [] {
             putpixel(-1, -1, 15);
             putpixel(-1, 0, 15);
             putpixel(640, 479, 15);
         }},
        {"rainbow arc", [] { arc(320, 800, 0, 350, 757); }},
        {"ellipse far off", [] { ellipse(-1000, 2000, 0, 360, 30000, 100); }},
        {"far star", [&] { fillpoly(8, far_star); }},
        {"huge star", [&] { fillpoly(5, huge_star); }},
        {"huge fillellipse", [] { fillellipse(30000, -30000, 32767, 32767); }},
        {"fillellipse at the corner",
         [] {
             setlinestyle(0, 0, 3);
             fillellipse(639, 479, 50, 25);
         }},
        {"bar over everything", [] { bar(-32768, -32768, 32767, 32767); }},
        {"text past the corner",
         [] {
             settextstyle(0, 0, 24);
             outtextxy(600, 460, "XX");
         }},
        {"huge text",
         [] {
             // The cell is 8 * 32767 = 262136 pixels wide, again beyond 16 bits.
             settextstyle(0, 0, 32767);
             outtextxy(0, 0, "X");
         }},
        {"floodfill at the corner", [] { floodfill(639, 479, 9); }},
        {"image past the corner",
         [] {
             std::vector<std::uint8_t> image(imagesize(0, 0, 99, 99));
             // Covers 100 x 100 pixels, just like the rectangle passed to imagesize, so the buffer
             // fits even though part of the source is off the screen.
             getimage(590, 430, 689, 529, image.data());
             putimage(600, 450, image.data(), XOR_PUT);
             putimage(-50, -50, image.data(), XOR_PUT);
         }},
    };
    for (const auto& [name, draw] : shapes) {
        SCOPED_TRACE(name);
        std::int16_t driver = 0;
        std::int16_t mode = 0;
        // Starts every shape from default styles and an empty screen; otherwise the thick lines or
        // huge text size of one case would leak into the next.
        initgraph(&driver, &mode, "");
        draw();
        EXPECT_EQ(screen().mode, ScreenMode::kGraphics);
        // The palette and text rows should be untouched by any shape, so a changed entry points to
        // a write outside the pixels.
        for (std::size_t i = 0; i < screen().palette.size(); ++i) EXPECT_EQ(screen().palette[i], i);
        EXPECT_EQ(screen().text.row_text(0), std::string(kTextColumns, ' '));
        int out_of_range = 0;
        for (const std::uint8_t p : screen().pixels) out_of_range += p > 15;
        EXPECT_EQ(out_of_range, 0);
    }
}

TEST_F(GraphicsTest, OffScreenShapesStillDrawTheirVisibleParts) {
    line(-30000, -30000, 30000, 30000);
    EXPECT_EQ(at(0, 0), 15);
    // The clipped diagonal keeps its slope: x equals y all the way until it leaves through the
    // bottom row at (479, 479).
    EXPECT_EQ(at(479, 479), 15);
    EXPECT_EQ(at(480, 479), 0);
    cleardevice();
    setfillstyle(1, 3);
    bar(-32768, -32768, 32767, 32767);
    EXPECT_EQ(count_colour(3), kScreenWidth * kScreenHeight);
}

TEST(GraphicsFailure, DrawingWithoutGraphicsEndsTheProgramWithStatusMinusOne) {
    // Includes setcolor and getmaxx, which draw nothing, because state calls and queries follow
    // the same rule as drawing.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"bar", [] { bar(0, 0, 10, 10); }},     {"putpixel", [] { putpixel(1, 1, 1); }},
        {"circle", [] { circle(10, 10, 5); }},  {"outtextxy", [] { outtextxy(0, 0, "A"); }},
        {"cleardevice", [] { cleardevice(); }}, {"setcolor", [] { setcolor(3); }},
        {"getmaxx", [] { getmaxx(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        // A new machine for every operation, with initgraph deliberately not called. This is why
        // the test does not use the fixture.
        Machine machine;
        MachineScope scope(machine);
        // Stays 0 if the operation returns normally, so a call that fails to end the program is
        // caught by the status check.
        int status = 0;
        testing::internal::CaptureStdout();
        try {
            operation();
        } catch (const ProgramExit& exit) {
            status = exit.status;
        }
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, -1);
        EXPECT_EQ(output, "BGI Error: Graphics not initialized (use 'initgraph')\n");
        EXPECT_EQ(machine.screen.version, 0u) << "nothing drawn";
    }
}

TEST(GraphicsFailure, FailedOrClosedGraphicsCountAsNotInitialised) {
    {
        Machine machine;
        // Has to be set before initgraph, which then reports a negative driver and leaves graphics
        // off.
        machine.graphics_available = false;
        MachineScope scope(machine);
        std::int16_t driver = 0;
        std::int16_t mode = 0;
        registerbgidriver();
        initgraph(&driver, &mode, "");
        EXPECT_LT(driver, 0);
        EXPECT_FALSE(machine.graphics_on);
        testing::internal::CaptureStdout();
        EXPECT_THROW(line(0, 0, 5, 5), ProgramExit);
        // Ends the capture and drops the message. GoogleTest allows one stdout capture at a time,
        // so the second block could not start its own otherwise.
        testing::internal::GetCapturedStdout();
    }
    {
        Machine machine;
        MachineScope scope(machine);
        std::int16_t driver = 0;
        std::int16_t mode = 0;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(machine.screen.mode, ScreenMode::kGraphics);
        // Returns the screen to text mode, after which drawing calls fail just as if graphics had
        // never been started.
        closegraph();
        EXPECT_EQ(machine.screen.mode, ScreenMode::kText);
        testing::internal::CaptureStdout();
        EXPECT_THROW(setfillstyle(1, 1), ProgramExit);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "BGI Error: Graphics not initialized (use 'initgraph')\n");
    }
}

TEST_F(GraphicsTest, PeriodCostsAddUpAsTheTableSays) {
    using namespace cost;
    const std::int64_t a_bits = set_bits('A');
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<void()> operation;
        std::int64_t expected_ns;
    };
    // Costs follow the requested shape, not its visible part: the bar from (-5, -5) to (4, 4) pays
    // for all 100 pixels. A rectangle pays for four sides of 10, so its corners count twice. The
    // fill inside 10 to 19 covers 11 to 18, hence 64. At text size 3 each set bit pays for 9
    // pixels, and the second A, which would span 624 to 647, is charged although it is clipped.
    const std::vector<Case> cases = {
        {"bar 10x10", [] {}, [] { bar(0, 0, 9, 9); }, kGraphicsCallNs + 100 * kFillPixelNs},
        {"bar half off screen", [] {}, [] { bar(-5, -5, 4, 4); },
         kGraphicsCallNs + 100 * kFillPixelNs},
        {"cleardevice", [] {}, [] { cleardevice(); }, kGraphicsCallNs + 640 * 480 * kFillPixelNs},
        {"putpixel", [] {}, [] { putpixel(3, 3, 3); }, kPixelCallNs},
        {"putpixel off screen", [] {}, [] { putpixel(-3, 3, 3); }, kPixelCallNs},
        {"getpixel", [] {}, [] { getpixel(3, 3); }, kPixelCallNs},
        {"setcolor", [] {}, [] { setcolor(3); }, kGraphicsCallNs},
        {"line of 10", [] {}, [] { line(0, 0, 9, 0); }, kGraphicsCallNs + 10 * kOutlinePixelNs},
        {"diagonal of 10", [] {}, [] { line(0, 9, 9, 0); }, kGraphicsCallNs + 10 * kOutlinePixelNs},
        {"thick line of 10", [] { setlinestyle(0, 0, 3); }, [] { line(0, 0, 9, 0); },
         kGraphicsCallNs + 30 * kOutlinePixelNs},
        {"line off screen", [] {}, [] { line(-100, -5, -91, -5); },
         kGraphicsCallNs + 10 * kOutlinePixelNs},
        {"rectangle 10x10", [] {}, [] { rectangle(0, 0, 9, 9); },
         kGraphicsCallNs + 40 * kOutlinePixelNs},
        {"circle of radius 0", [] {}, [] { circle(50, 50, 0); }, kGraphicsCallNs + kOutlinePixelNs},
        {"floodfill of 8x8", [] { rectangle(10, 10, 19, 19); }, [] { floodfill(15, 15, 15); },
         kGraphicsCallNs + 64 * kFillPixelNs},
        {"text A at size 1", [] {}, [] { outtextxy(0, 0, "A"); },
         kGraphicsCallNs + kTextCharNs + a_bits * (kTextSetBitNs + kFillPixelNs)},
        {"text AA at size 3, one cell clipped", [] { settextstyle(0, 0, 3); },
         [] { outtextxy(600, 0, "AA"); },
         kGraphicsCallNs + 2 * kTextCharNs + 2 * a_bits * (kTextSetBitNs + 9 * kFillPixelNs)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int16_t driver = 0;
        std::int16_t mode = 0;
        initgraph(&driver, &mode, "");
        c.setup();
        // Read after initgraph and setup, so the time charged for preparing the case stays out of
        // the difference.
        const std::int64_t before = machine_->clock_ns();
        c.operation();
        EXPECT_EQ(machine_->clock_ns() - before, c.expected_ns);
    }
}

TEST_F(GraphicsTest, CircleCostGrowsWithItsCircumference) {
    // About 2 pi r outline pixels at 2 us each, even when all of it is off
    // the screen.
    for (const std::int16_t x : {320, -5000}) {
        const std::int64_t before = machine_->clock_ns();
        circle(x, 240, 100);
        // Takes off the fixed call cost, then divides by the cost per pixel. For radius 100 the
        // circumference is about 628, and the limits leave room for how the outline steps along
        // diagonals.
        const std::int64_t pixels =
            (machine_->clock_ns() - before - cost::kGraphicsCallNs) / cost::kOutlinePixelNs;
        EXPECT_GT(pixels, 560) << x;
        EXPECT_LT(pixels, 640) << x;
    }
}

}  // namespace
}  // namespace pobo
