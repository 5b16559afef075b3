// Random colours, the next colour, the large key and the spelling boxes.
#include "common/draw_helpers.h"

#include <set>

#include "common/colours.h"
#include "harness.h"
#include "platform/graphics.h"

namespace pobo::test {
namespace {

TEST(RandomColour, NeverTheBackgroundIndexBlackOrTwenty) {
    // Each background gets its own Rig, so neither the background colour nor the state of the
    // random numbers carries over from one case to the next.
    for (const std::int16_t background : {0, 3, 7, 14}) {
        SCOPED_TRACE(background);
        Rig rig;
        std::set<std::int16_t> seen;
        rig.run([&] {
            // The test demands the whole expected set, not just a subset, so the loop must run
            // long enough for every one of up to 13 colours to turn up. With 3000 draws a missing
            // colour means it cannot be drawn, not bad luck.
            setbkcolor(background);
            for (int i = 0; i < 3000; ++i) seen.insert(random_colour());
        });
        std::set<std::int16_t> expected = {1, 2, 3, 4, 5, 7, 56, 57, 58, 59, 60, 61, 62};
        // The background is an index into colour_table, while random_colour returns the value
        // stored there. For background 14 the value to remove is therefore 62, not 14. Background
        // 0 needs no removal because black is not in the set.
        if (background != 0) expected.erase(colour_table[static_cast<std::size_t>(background)]);
        EXPECT_EQ(seen, expected);
    }
}

TEST(RandomBackColour, CanBeBlackNeverFifteenNorTheCurrent) {
    Rig rig;
    std::set<std::int16_t> seen;
    rig.run([&] {
        setbkcolor(5);
        for (int i = 0; i < 3000; ++i) seen.insert(random_back_colour());
    });
    EXPECT_EQ(seen.count(0), 1u);
    EXPECT_EQ(seen.count(5), 0u);
    EXPECT_EQ(seen.count(15), 0u);
    // The indices 0 to 14 without the current 5 make 14 different values, so every permitted one
    // has to appear.
    EXPECT_EQ(seen.size(), 14u);
}

TEST(NextColour, StepsThroughTheTable) {
    struct Case {
        std::int16_t background;
        std::int16_t colour;
        std::int16_t next;
    };
    const std::vector<Case> cases = {
        {0, 62, 1},  // wraps from index 14 to 1, never to 0
        {0, 5, 7},   // skips 20
        {0, 0, 1},   // 0 is found at index 0 last
        {3, 2, 4},   // skips the background's index
        {1, 62, 2},  // wraps, then skips the background's index
        {0, 61, 62}, {0, 7, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bk " << c.background << " colour " << c.colour);
        Rig rig;
        // No case expects -1, so a run that ends before next_colour returns fails the comparison.
        std::int16_t got = -1;
        rig.run([&] {
            setbkcolor(c.background);
            got = next_colour(c.colour);
        });
        EXPECT_EQ(got, c.next);
    }
}

TEST(NextColour, ValuesOutsideTheTableStillGiveAUsableColour) {
    for (const std::int16_t colour : {63, 20, 100, -1, 15}) {
        SCOPED_TRACE(colour);
        Rig rig;
        std::int16_t got = -1;
        rig.run([&] {
            setbkcolor(0);
            got = next_colour(colour);
        });
        // With background 0 nothing drops out of this set, so it is the full list random_colour
        // can give. Only membership is checked; which colour an unknown value leads to is left
        // open.
        const std::set<std::int16_t> usable = {1, 2, 3, 4, 5, 7, 56, 57, 58, 59, 60, 61, 62};
        EXPECT_EQ(usable.count(got), 1u) << got;
    }
}

TEST(ShowBigKey, DrawsTheCapitalLargeOnAFreshScreen) {
    for (const auto& [key, shown] :
         std::vector<std::pair<char, char>>{{'q', 'Q'}, {13, 13}, {'7', '7'}}) {
        SCOPED_TRACE(static_cast<int>(key));
        Rig rig;
        const std::int64_t start_ns = rig.machine.clock_ns();
        // The init capture makes a named copy, since C++17 does not let a lambda capture a
        // structured binding directly.
        rig.run([k = key] { show_big_key(319, 239, k); });
        const char text[2] = {shown, 0};
        const auto set = text_pixels(319, 239, 24, text);
        ASSERT_FALSE(set.empty());
        // The test does not fix the ink colour. It reads it from the first expected pixel, then
        // holds the rest of the glyph to it.
        const std::uint8_t ink = rig.pixel(set[0].first, set[0].second);
        EXPECT_NE(ink, 0);
        std::size_t inked = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) inked += rig.pixel(x, y) == ink ? 1 : 0;
        }
        // Equal counts, together with the check that every expected pixel has the ink, rule out
        // ink anywhere else.
        EXPECT_EQ(inked, set.size()) << "exactly the glyph's pixels, nothing else";
        for (const auto& [x, y] : set) ASSERT_EQ(rig.pixel(x, y), ink);
        EXPECT_GE(rig.machine.clock_ns() - start_ns, 200 * kMs) << "shown for 200 ms";
        EXPECT_EQ(rig.machine.gfx.text.size, 1);
        EXPECT_EQ(rig.machine.gfx.justify.horizontal, 1);
    }
}

TEST(ShowBigKey, EscLeavesTheScreenUntouched) {
    Rig rig;
    rig.run([] {
        // A screen filled with colour 4 shows up any clearing or drawing; on a black one a clear
        // would go unnoticed.
        setfillstyle(1, 4);
        bar(0, 0, 639, 479);
    });
    const auto before = rig.machine.screen.pixels;
    rig.run([] { show_big_key(319, 239, 27); });
    EXPECT_EQ(rig.machine.screen.pixels, before);
}

// Counts the chirps by the 350 Hz third tone every accepted key plays.
int chirps(const Rig& rig) {
    int n = 0;
    for (const ToneChange& t : rig.host().tones()) n += t.freq_hz == 350 ? 1 : 0;
    return n;
}

// An empty box is colour 0 inside; a filled one has its pattern's set
// bits in the fill colour, which is never 0. Row 160 meets every pattern.
bool box_filled(const Rig& rig, int box) {
    // The boxes lie 210 pixels apart, so the strips searched start at x = 20, 230 and 440, each 40
    // wide and 4 high.
    const int left = 210 * box + 20;
    for (int x = left; x < left + 40; ++x) {
        for (int y = 160; y < 164; ++y) {
            if (rig.pixel(x, y) != 0) return true;
        }
    }
    return false;
}

TEST(SpellThree, BoxesFillAsTheirLettersAreTyped) {
    struct Case {
        const char* name;
        const char* script;
        std::optional<RunEnd> end;
        int chirps;
        std::array<bool, 3> filled;
    };
    // One case a line, as a table.
    // clang-format off
    const std::vector<Case> cases = {
        {"first dash ignored", "idle\nkey -\nidle\nkey A", RunEnd::kWaitingForKey, 1, {true, false, false}},
        {"same key twice counts once", "idle\nkey A\nidle\nkey A\nidle\nkey a", RunEnd::kWaitingForKey, 1, {true, false, false}},
        {"unmatched key still chirps", "idle\nkey Q", RunEnd::kWaitingForKey, 1, {false, false, false}},
        {"Esc returns at once", "idle\nkey A\nidle\nkey Esc", std::nullopt, 1, {true, false, false}},
        {"waits for one more key", "idle\nkey C B A", RunEnd::kWaitingForKey, 1, {false, false, true}},
        {"all three then one more key", "idle\nkey A\nidle\nkey B\nidle\nkey C\nidle\nkey x",
         std::nullopt, 3, {true, true, true}},
        {"all three, no more key yet", "idle\nkey A\nidle\nkey B\nidle\nkey C", RunEnd::kWaitingForKey,
         3, {true, true, true}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.script);
        // An empty result means spell_three returned; kWaitingForKey means the script ran out
        // while it still wanted a key.
        EXPECT_EQ(rig.run([] { spell_three('A', 'B', 'C'); }), c.end);
        // Chirps and boxes are counted apart because a key can sound without matching: Q gives one
        // chirp and fills nothing.
        EXPECT_EQ(chirps(rig), c.chirps);
        for (int box = 0; box < 3; ++box)
            EXPECT_EQ(box_filled(rig, box), c.filled[box]) << "box " << box;
    }
}

TEST(Shorthands, ThickLinesDiscsAndBoxesLeaveTheirState) {
    Rig rig;
    // All three shorthands run on one Rig, so each state check has to come before the next call
    // can change that state.
    rig.run([] {
        moveto(100, 100);
        thick_line_to(200, 100);
    });
    EXPECT_EQ(rig.machine.gfx.line.thickness, 3);
    // The line runs along y = 100; ink on rows 99 and 101 shows that it is really drawn 3 pixels
    // thick.
    EXPECT_NE(rig.pixel(150, 101), 0);
    EXPECT_NE(rig.pixel(150, 99), 0);
    rig.run([] { filled_disc(300, 300, 20, 4); });
    EXPECT_EQ(rig.pixel(300, 300), 4);
    EXPECT_EQ(rig.pixel(300, 319), 4);
    EXPECT_EQ(rig.machine.gfx.fill.colour, 4);
    rig.run([] { filled_box(10, 10, 20, 20, 58); });
    // The screen keeps only the low four bits of a colour, so 58 reads back as 10.
    EXPECT_EQ(rig.pixel(15, 15), 58 % 16);
    EXPECT_EQ(rig.machine.gfx.fill.pattern, 1);
}

}  // namespace
}  // namespace pobo::test
