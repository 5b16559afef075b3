// The number pad and the locomotive ('/' and '\'), the arrow and line
// spirals (M, N) and the growing stars (O), through the headless host.
#include <algorithm>
#include <set>
#include <tuple>

#include "common/colours.h"
#include "common/draw_helpers.h"
#include "harness.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo::test {
namespace {

std::vector<std::int64_t> onset_times_ns(const std::vector<ToneChange>& tones, int hz) {
    std::vector<std::int64_t> at;
    for (const ToneChange& t : tones) {
        if (t.freq_hz == hz) at.push_back(t.at_ns);
    }
    return at;
}

// ---------------------------------------------------------------- number pad

struct PadCell {
    char digit;
    int left, top;
};
const std::vector<PadCell> kPadCells = {
    {'7', 0, 0},     {'8', 210, 0}, {'9', 420, 0},   {'4', 0, 150},   {'5', 210, 150},
    {'6', 420, 150}, {'1', 0, 300}, {'2', 210, 300}, {'3', 420, 300},
};

// A patch of the cell clear of its label and grid lines: empty until the
// cell is filled, and every fill pattern sets some of its pixels.
bool cell_filled(const Rig& rig, const PadCell& cell) {
    for (int y = cell.top + 110; y < cell.top + 140; ++y) {
        for (int x = cell.left + 10; x < cell.left + 60; ++x) {
            if (rig.pixel(x, y) != 0) return true;
        }
    }
    return false;
}

struct PadCase {
    const char* keys;
    std::optional<RunEnd> end;
    int chirps;
    const char* filled;  // the digits whose cells are filled
};

TEST(NumberPad, DigitsChirpAndFillTheirCellsUntilAllNineThenOneKey) {
    const std::vector<PadCase> cases = {
        {"1 2 3 4 5 6 7 8 9", RunEnd::kWaitingForKey, 9, "123456789"},
        {"1 2 3 4 5 6 7 8 9 x", std::nullopt, 9, "123456789"},
        // The same digit twice in a row is not a new key: no sound, no fill.
        {"5 5 6", RunEnd::kWaitingForKey, 2, "56"},
        {"1 1 2 3 4 5 6 7 8 9 x", std::nullopt, 9, "123456789"},
        // Again after another key: filled anew, but not counted again.
        {"1 2 1 3 4 5 6 7 8 x", RunEnd::kWaitingForKey, 9, "12345678"},
        {"1 2 1 3 4 5 6 7 8 9 x", std::nullopt, 10, "123456789"},
        // 0 sounds but fills and counts nothing.
        {"0", RunEnd::kWaitingForKey, 1, ""},
        {"0 1 2 3 4 5 6 7 8 x", RunEnd::kWaitingForKey, 9, "12345678"},
        // Other keys are silent but become the last key.
        {"1 a 1", RunEnd::kWaitingForKey, 2, "1"},
        {"Enter Space a", RunEnd::kWaitingForKey, 0, ""},
        {"- 2", RunEnd::kWaitingForKey, 1, "2"},
        // An extended key counts by its scan code: Alt-N is 49, the 1.
        {"Alt-N", RunEnd::kWaitingForKey, 1, "1"},
        // Esc ends the pad at once, without the last key wait.
        {"3 Esc", std::nullopt, 1, "3"},
        {"Esc", std::nullopt, 0, ""},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Rig rig(keys_at_idle(c.keys));
        EXPECT_EQ(rig.run(number_pad), c.end);
        EXPECT_EQ(onsets(rig.host().tones(), 350), c.chirps) << "each chirp ends on 350 Hz";
        const std::string filled = c.filled;
        for (const PadCell& cell : kPadCells) {
            EXPECT_EQ(cell_filled(rig, cell), filled.find(cell.digit) != std::string::npos)
                << "cell " << cell.digit;
        }
    }
}

TEST(NumberPad, GridAndLabelsInTheDrawingColour) {
    Rig rig;
    rig.run(number_pad);
    const std::uint8_t colour = rig.machine.gfx.colour & 15;
    // The grid: corners of the cells, and nothing right of 630 or below 450.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {210, 75}, {420, 150}, {630, 300}, {315, 450}, {630, 450}}) {
        EXPECT_EQ(rig.pixel(x, y), colour) << x << "," << y;
    }
    EXPECT_EQ(rig.pixel(631, 300), 0);
    EXPECT_EQ(rig.pixel(315, 451), 0);
    // The labels, 64 pixels high; the top row's 14 pixels above the middle.
    for (const auto& [x, y, label] :
         std::vector<std::tuple<std::int16_t, std::int16_t, const char*>>{
             {105, 61, "7"}, {525, 61, "9"}, {315, 225, "5"}, {105, 375, "1"}, {525, 375, "3"}}) {
        const auto pixels = text_pixels(x, y, 8, label);
        ASSERT_FALSE(pixels.empty());
        for (const auto& [px, py] : pixels) EXPECT_EQ(rig.pixel(px, py), colour) << label;
    }
}

TEST(NumberPad, ZeroStillAdvancesTheFillColour) {
    std::int16_t after_one = 0;
    {
        Rig rig(keys_at_idle("1"));
        rig.run(number_pad);
        after_one = rig.machine.gfx.fill.colour;
    }
    // The same numbers are drawn up to the fill, so the 1 after a 0 takes
    // the colour after the one it took alone.
    Rig rig(keys_at_idle("0 1"));
    rig.run(number_pad);
    EXPECT_EQ(rig.machine.gfx.fill.colour, next_colour(after_one));
}

// ---------------------------------------------------------------- locomotive

const std::vector<PartProbe> kLocoProbes = {
    {"first wheel", 200, 335, 1, 0},
    {"second wheel", 300, 335, 1, 1},
    {"third wheel", 400, 335, 1, 2},
    {"boiler", 300, 160, 8, 3},
    {"cab", 230, 150, 1, 4},
    {"side tank", 300, 220, 1, 4},
    {"footplate", 300, 272, 4, 5},
    {"rod", 300, 310, 15, 6},
    {"rod's top row", 150, 305, 15, 6},
    {"rod's bottom row", 150, 315, 15, 6},
};

TEST(LocomotivePicture, BuiltOnePartPerKeyOnBlack) {
    for (int keys = 0; keys <= 6; ++keys) {
        SCOPED_TRACE(keys);
        std::string typed;
        for (int i = 0; i < keys; ++i) typed += "k ";
        // After the pad, as the key map runs them: Esc ends the pad.
        Rig rig(keys_at_idle("Esc " + typed));
        EXPECT_EQ(rig.run([] {
            number_pad();
            locomotive_picture();
        }),
                  RunEnd::kWaitingForKey);
        EXPECT_EQ(rig.machine.screen.palette[0], 0) << "a black ground";
        expect_parts_built(rig, kLocoProbes, keys);
        // The rod's bar is given bottom first; it covers y 305 to 315 only.
        EXPECT_EQ(rig.pixel(150, 304), 0);
        EXPECT_EQ(rig.pixel(150, 316), 0);
        if (keys == 4) {
            // The cab's number "1" in white, at the size the pad left: 8.
            const auto one = text_pixels(130, 220, 8, "1");
            ASSERT_FALSE(one.empty());
            for (const auto& [x, y] : one) EXPECT_EQ(rig.pixel(x, y), 15) << x << "," << y;
        }
    }
}

TEST(LocomotivePicture, EscAtThePadGoesOnToTheLocomotive) {
    const ReplayResult r = replay("idle\nkey /\nidle\nkey 1\nidle\nkey Esc\nidle");
    ASSERT_EQ(r.how, RunEnd::kWaitingForKey);
    const Screen& s = *r.final_screen;
    EXPECT_EQ(s.palette[0], 0);
    EXPECT_EQ(s.at(200, 335), 1) << "the first wheel, waiting for the next key";
    EXPECT_EQ(s.at(300, 335), 0);
}

// The time the chuffs took: each tone and its rest of a third.
std::int64_t chuff_ns(const std::vector<ToneChange>& tones, std::int64_t from_ns) {
    std::int64_t total_ns = 0;
    for (std::size_t i = 0; i + 1 < tones.size(); ++i) {
        if (tones[i].at_ns < from_ns || tones[i].freq_hz == 0) continue;
        const std::int64_t length_ms = (tones[i + 1].at_ns - tones[i].at_ns) / kMs;
        total_ns += (length_ms + length_ms / 3) * kMs;
    }
    return total_ns;
}

TEST(LocomotivePicture, AnimatesThreePassesOfThirtyStepsBeforeAKeyEndsIt) {
    const std::string built = keys_at_idle("Esc a b c d e f");
    // Where the seventh key is read: the end of a run that waits for it.
    std::int64_t seventh_ns = 0;
    {
        Rig rig(built);
        rig.run([] {
            number_pad();
            locomotive_picture();
        });
        seventh_ns = rig.machine.clock_ns();
    }
    struct Case {
        const char* tail;
        std::optional<RunEnd> end;
    };
    for (const Case& c :
         {Case{"idle\nkey g z", std::nullopt}, Case{"idle\nkey g\nwait 1000\nkey z", std::nullopt},
          Case{"idle\nkey g", RunEnd::kTimeLimit}}) {
        SCOPED_TRACE(c.tail);
        Rig rig(built + c.tail, names("", ""), seventh_ns + 10'000 * kMs);
        EXPECT_EQ(rig.run([] {
            number_pad();
            locomotive_picture();
        }),
                  c.end);
        if (c.end) continue;
        EXPECT_FALSE(rig.machine.keyboard.has_byte()) << "the key that ends it is read";
        // Three passes of thirty 20 ms steps, with what the chuffs took on top.
        const std::int64_t animated_ns =
            rig.machine.clock_ns() - seventh_ns - chuff_ns(rig.host().tones(), seventh_ns);
        EXPECT_GE(animated_ns, 1800 * kMs);
        EXPECT_LT(animated_ns, 1900 * kMs);
    }
}

TEST(LocomotivePicture, SmokeStaysInItsPatches) {
    Rig rig(keys_at_idle("Esc a b c d e f g"), names("", ""), 30'000 * kMs);
    EXPECT_EQ(rig.run([&] {
        number_pad();
        locomotive_picture();
    }),
              RunEnd::kTimeLimit);
    // White pixels above the boiler only inside the three patches.
    int smoke = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 300; x < 460; ++x) {
            if (rig.pixel(x, y) != 15) continue;
            ++smoke;
            const bool in_patch = (x >= 400 && x <= 405 && y >= 100 && y <= 107) ||
                                  (x >= 380 && x <= 387 && y >= 80 && y <= 89) ||
                                  (x >= 360 && x <= 375 && y >= 60 && y <= 79);
            EXPECT_TRUE(in_patch) << x << "," << y;
        }
    }
    EXPECT_GT(smoke, 0);
}

TEST(LocomotivePicture, TheNameStartsYellowAndTakesTheNextColourAtTheTenthStep) {
    const std::string built = keys_at_idle("Esc a b c d e f g");
    const auto name = text_pixels(270, 225, 4, "TOM");
    ASSERT_FALSE(name.empty());
    // Steps of about 20 ms: the tenth ends about 200 ms after the last key.
    struct Case {
        std::int64_t after_ms;
        bool changed;
    };
    for (const Case c : {Case{100, false}, Case{400, true}}) {
        SCOPED_TRACE(c.after_ms);
        std::int64_t seventh_ns = 0;
        {
            Rig rig(keys_at_idle("Esc a b c d e f"));
            rig.run([] {
                number_pad();
                locomotive_picture();
            });
            seventh_ns = rig.machine.clock_ns();
        }
        std::int16_t expected = 62;
        if (c.changed) {
            Rig black;
            black.run([&] {
                setbkcolor(0);
                expected = next_colour(0);
            });
        }
        Rig rig(built, names("", ""), seventh_ns + c.after_ms * kMs);
        rig.run([] {
            number_pad();
            locomotive_picture();
        });
        ASSERT_TRUE(rig.host().tones().empty() ||
                    rig.host().tones().front().at_ns > rig.machine.clock_ns())
            << "no chuff in this stretch";
        EXPECT_EQ(rig.machine.gfx.colour, expected);
        for (const auto& [x, y] : name) EXPECT_EQ(rig.pixel(x, y), expected & 15) << x << "," << y;
    }
}

// ---------------------------------------------------------------- M

// Colour numbers seen on the screen, without the background.
std::set<std::uint8_t> colours_on(const Rig& rig) {
    std::set<std::uint8_t> seen;
    for (const std::uint8_t p : rig.machine.screen.pixels) {
        if (p != 0) seen.insert(p);
    }
    return seen;
}

// True when the colours on the screen are n successive next colours.
bool successive_colours(const std::set<std::uint8_t>& seen, std::size_t n) {
    if (seen.size() != n) return false;
    for (const std::int16_t start : colour_table) {
        std::set<std::uint8_t> chain;
        std::int16_t c = start;
        for (std::size_t i = 0; i < n; ++i) {
            chain.insert(static_cast<std::uint8_t>(c & 15));
            c = next_colour(c);
        }
        if (chain == seen) return true;
    }
    return false;
}

TEST(ArrowSpiral, KeysCutSpiralsShortAndTheNextStartsInTheNextColour) {
    // Buzz times when nothing is typed: three 70 Hz buzzes after every side.
    std::vector<std::int64_t> buzzes_ms;
    {
        Rig rig;
        EXPECT_EQ(rig.run(after_big_key('M', arrow_spiral_picture)), std::nullopt);
        for (const std::int64_t ns : onset_times_ns(rig.host().tones(), 70)) {
            buzzes_ms.push_back(ns / kMs);
        }
        ASSERT_EQ(buzzes_ms.size(), 3u * 102) << "27 + 26 + 25 + 24 sides";
        EXPECT_TRUE(successive_colours(colours_on(rig), 4));
    }
    // The first buzz after side k (from 1).
    auto after_side = [&](int k) { return std::to_string(buzzes_ms[3 * (k - 1)] + 1); };
    struct Case {
        std::string script;
        int sides;
        std::size_t colours;
    };
    const std::vector<Case> cases = {
        // Waiting before the first spiral: it draws no side at all.
        {"key a", 26 + 25 + 24, 3},
        {"at " + after_side(1) + "\nkey a", 1 + 26 + 25 + 24, 4},
        {"at " + after_side(30) + "\nkey a", 27 + 3 + 25 + 24, 4},
        // In the fourth spiral: M returns, the key still waiting.
        {"at " + after_side(80) + "\nkey a", 80, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(after_big_key('M', arrow_spiral_picture)), std::nullopt);
        EXPECT_EQ(onsets(rig.host().tones(), 70), 3 * c.sides);
        EXPECT_TRUE(successive_colours(colours_on(rig), c.colours));
        EXPECT_EQ(rig.machine.keyboard.has_byte(), c.sides == 80) << "only the last key stays";
    }
}

TEST(ArrowSpiral, TheBandsStayWithinTheLargestSpiralsBox) {
    Rig rig;
    rig.run(after_big_key('M', arrow_spiral_picture));
    const auto [min_x, min_y, max_x, max_y] = drawn_bounds(rig);
    // 16-pixel arrows centred on points from (100, 50) to (501, 436).
    EXPECT_GE(min_x, 92);
    EXPECT_LE(max_x, 508);
    EXPECT_GE(min_y, 42);
    EXPECT_LE(max_y, 443);
    EXPECT_LT(min_x, 100);
    EXPECT_GT(max_x, 501);
}

// ---------------------------------------------------------------- N

TEST(LineSpiral, TheToneFallsSideBySideAndTheLastThreeRequestsAreSilent) {
    Rig rig("at 500\nkey a b");
    const std::int64_t start_ns = rig.machine.clock_ns();
    EXPECT_EQ(rig.run(after_big_key('N', line_spiral_picture)), std::nullopt);
    const auto& log = rig.host().tones();
    // After each side of the 400 spiral, n / 2 + 5 Hz for n / 2 + 10 ms,
    // n the next side's length; 17, 10 and 3 Hz change nothing.
    const std::vector<int> first_spiral = {197, 190, 182, 175, 167, 160, 152, 145,
                                           137, 130, 122, 115, 107, 100, 92,  85,
                                           77,  70,  62,  55,  47,  40,  32,  25};
    std::vector<int> expected;
    for (const int skip : {0, 1, 2}) {  // the 385 and 370 spirals start further down
        expected.insert(expected.end(), first_spiral.begin() + skip, first_spiral.end());
        expected.push_back(0);
    }
    std::vector<int> got;
    for (const ToneChange& c : log) {
        if (c.at_ns >= start_ns) got.push_back(c.freq_hz);
    }
    EXPECT_EQ(got, expected);
    // Lengths: each tone its own delay, plus the next line's drawing (under
    // a millisecond); the 25 Hz tone also runs through the three silent
    // requests: 30 + 22 + 15 + 8 ms.
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
        if (log[i].at_ns < start_ns || log[i].freq_hz == 0) continue;
        const int n_half = log[i].freq_hz - 5;  // n / 2
        const std::int64_t wanted_ms = log[i].freq_hz == 25 ? 75 : n_half + 10;
        const std::int64_t length_ns = log[i + 1].at_ns - log[i].at_ns;
        EXPECT_GE(length_ns, wanted_ms * kMs) << log[i].freq_hz << " Hz";
        EXPECT_LT(length_ns, (wanted_ms + 1) * kMs) << log[i].freq_hz << " Hz";
    }
    EXPECT_EQ(rig.machine.keyboard.keystrokes(), 2u) << "keys are neither read nor dropped";
}

TEST(LineSpiral, ThreeSpiralsInSuccessiveColours) {
    Rig rig;
    rig.run(after_big_key('N', line_spiral_picture));
    EXPECT_TRUE(successive_colours(colours_on(rig), 3));
    // The first side of the first spiral: from (100, 50) to (500, 50).
    const std::uint8_t first = rig.pixel(100, 50);
    EXPECT_NE(first, 0);
    EXPECT_EQ(rig.pixel(300, 50), first);
    EXPECT_EQ(rig.pixel(500, 50), first);
    EXPECT_EQ(rig.pixel(500, 250), first) << "then down";
    EXPECT_EQ(rig.pixel(99, 50), 0);
}

// ---------------------------------------------------------------- O

TEST(StarPicture, TwelveStarsOnePerKeyEscIncluded) {
    struct Case {
        int keys;
        std::optional<RunEnd> end;
    };
    for (const Case c : {Case{11, RunEnd::kWaitingForKey}, Case{12, std::nullopt}}) {
        SCOPED_TRACE(c.keys);
        std::string keys;
        for (int i = 0; i < c.keys; ++i) keys += i % 2 == 0 ? "Esc " : "o ";
        Rig rig(keys_at_idle(keys));
        EXPECT_EQ(rig.run(after_big_key('O', star_picture)), c.end);
        // A chirp after each key: 10 s + 500, + 400, + 300 Hz, 10 ms each.
        std::vector<int> hz;
        for (const ToneChange& t : rig.host().tones()) {
            if (t.freq_hz != 0) hz.push_back(t.freq_hz);
        }
        ASSERT_EQ(hz.size(), 3u * c.keys);
        EXPECT_EQ(std::vector<int>(hz.begin(), hz.begin() + 3), (std::vector<int>{600, 500, 400}));
        const int last_size = 10 * c.keys;
        EXPECT_EQ(
            std::vector<int>(hz.end() - 3, hz.end()),
            (std::vector<int>{10 * last_size + 500, 10 * last_size + 400, 10 * last_size + 300}));
    }
}

TEST(StarPicture, TheLargestStarLiesWhollyOnTheScreen) {
    Rig rig(keys_at_idle("a b c d e f g h i j k l"));
    rig.run(after_big_key('O', star_picture));
    const auto [min_x, min_y, max_x, max_y] = drawn_bounds(rig);
    // About (319, 219): x 146 to 492, y 35 to 459, give or take the 3-pixel line.
    EXPECT_NEAR(min_x, 146, 2);
    EXPECT_NEAR(max_x, 492, 2);
    EXPECT_NEAR(min_y, 35, 2);
    EXPECT_NEAR(max_y, 459, 2);
    EXPECT_TRUE(successive_colours(colours_on(rig), 12));
}

}  // namespace
}  // namespace pobo::test
