// Ant (the random walk in legs of 21 pixels) and Write (the big-letter
// typewriter on an 8 x 6 grid), each run on its own through the headless host.
#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "activities/activities.h"
#include "harness.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo::test {
namespace {

// ---------------------------------------------------------------- Ant

// The ant's walk counted in legs rather than pixels: kx
// counts right legs less left legs, ky down legs less up legs; the walk
// leaves the screen when kx reaches +-16 or ky +-12.
struct Walk {
    int legs = 0;
    int kx = 0;
    int ky = 0;
    int step_sounds = 0;
    bool left_screen = false;
    std::uint32_t seed_after = 0;
};

Walk walk_from_seed(std::uint32_t seed, int max_legs) {
    Machine m;
    MachineScope scope(m);
    srand(seed);
    Walk w;
    int dir = rand() % 4;  // 0 right, 1 down, 2 left, 3 up
    while (w.legs < max_legs) {
        ++w.legs;
        if (rand() % 10 == 5) ++w.step_sounds;
        w.kx += dir == 0 ? 1 : dir == 2 ? -1 : 0;
        w.ky += dir == 1 ? 1 : dir == 3 ? -1 : 0;
        dir = rand() % 4;
        if (std::abs(w.kx) == 16 || std::abs(w.ky) == 12) {
            w.left_screen = true;
            break;
        }
    }
    w.seed_after = m.rand_seed;
    return w;
}

// The generator's state after a number of draws from a seed.
std::uint32_t seed_after_draws(std::uint32_t seed, int draws) {
    Machine m;
    MachineScope scope(m);
    srand(seed);
    for (int i = 0; i < draws; ++i) rand();
    return m.rand_seed;
}

// Step sounds are three 50 Hz tones of 50 ms.
int step_sounds_in(const std::vector<ToneChange>& log) {
    int tones = 0;
    for (const ToneChange& t : log) {
        if (t.freq_hz == 0) continue;
        EXPECT_EQ(t.freq_hz, 50);
        ++tones;
    }
    EXPECT_EQ(tones % 3, 0);
    return tones / 3;
}

// The key loop leaves justification (1, 1) in force for the ant's arrows.
void ant_as_the_key_loop_runs_it(std::uint32_t seed) {
    settextjustify(1, 1);
    srand(seed);
    ant_activity();
}

TEST(AntWalk, EndsAtTheLegThatLeavesTheScreen) {
    // kx = +-16 is x = 655 or -17, ky = +-12 is y = 491 or -13; one leg less
    // (x 634 or 4, y 470 or 8) is still on the screen.
    std::set<std::string> edges_seen;
    for (const std::uint32_t seed : {1u, 2u, 3u, 7u, 42u, 1234u, 4242u, 65535u}) {
        SCOPED_TRACE(seed);
        const Walk expected = walk_from_seed(seed, 100000);
        ASSERT_TRUE(expected.left_screen);
        Rig rig("");
        EXPECT_EQ(rig.run([&] { ant_as_the_key_loop_runs_it(seed); }), std::nullopt);
        // Two draws a leg and one for the first direction: the same number of
        // legs, no more and no less.
        EXPECT_EQ(rig.machine.rand_seed, expected.seed_after) << expected.legs << " legs";
        EXPECT_EQ(step_sounds_in(rig.host().tones()), expected.step_sounds);
        edges_seen.insert(expected.kx == 16    ? "right"
                          : expected.kx == -16 ? "left"
                          : expected.ky == 12  ? "bottom"
                                               : "top");
    }
    EXPECT_GE(edges_seen.size(), 2u) << "the seeds should reach more than one edge";
}

TEST(AntWalk, TrailIsDrawnInTheFourDirectionColours) {
    Rig rig("");
    rig.run([] { ant_as_the_key_loop_runs_it(42); });
    // Right 1, down 4, left 2, up 62 (shown as 14), on black.
    const std::set<std::uint8_t> allowed = {0, 1, 4, 2, 14};
    std::set<std::uint8_t> seen;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) seen.insert(rig.pixel(x, y));
    }
    for (const std::uint8_t c : seen) EXPECT_TRUE(allowed.count(c) == 1) << int{c};
    EXPECT_EQ(rig.machine.gfx.background, 0);
    EXPECT_EQ(rig.machine.gfx.text.size, 2);
}

// The first seed from 1 whose walk stays on the screen for `legs` legs.
std::uint32_t seed_staying_on_screen(int legs) {
    for (std::uint32_t seed = 1;; ++seed) {
        if (!walk_from_seed(seed, legs).left_screen) return seed;
    }
}

TEST(AntKeys, IgnoredDuringTheFirst100LegsThenEndTheWalk) {
    // Called after every leg, the run counter counts 100 down during legs 1
    // to 100; a key still waiting then ends the walk after leg 101.
    const std::uint32_t seed = seed_staying_on_screen(101);
    for (const char* script : {"key x", "at 300\nkey x", "at 1000\nkey Esc"}) {
        SCOPED_TRACE(script);
        Rig rig(script);
        EXPECT_EQ(rig.run([&] { ant_as_the_key_loop_runs_it(seed); }), std::nullopt);
        EXPECT_EQ(rig.machine.rand_seed, seed_after_draws(seed, 1 + 2 * 101));
        EXPECT_TRUE(rig.machine.keyboard.has_byte()) << "the key is left waiting";
    }
}

TEST(AntKeys, AKeyAfterTheMinimumEndsTheWalkWithinALeg) {
    const std::uint32_t seed = seed_staying_on_screen(400);
    // The pace of this walk: stopped by a waiting key, it ends after leg 101.
    Rig pace("key x");
    pace.run([&] { ant_as_the_key_loop_runs_it(seed); });
    const std::int64_t key_ms = pace.now_ms() * 2;  // about leg 200

    Rig rig("at " + std::to_string(key_ms) + "\nkey x");
    EXPECT_EQ(rig.run([&] { ant_as_the_key_loop_runs_it(seed); }), std::nullopt);
    int legs = 0;
    for (int l = 102; l < 400 && legs == 0; ++l) {
        if (rig.machine.rand_seed == seed_after_draws(seed, 1 + 2 * l)) legs = l;
    }
    EXPECT_GT(legs, 101);
    // The key is seen after the leg during which it came: at most 21 arrows
    // and one step sound (three tones of 50 ms, each with a 16 ms rest).
    EXPECT_GE(rig.now_ms(), key_ms);
    EXPECT_LT(rig.now_ms() - key_ms, 250);
}

// ---------------------------------------------------------------- Write

constexpr int kSquare = 79;  // 639 / 8 and 479 / 6

int square_x(int n) {
    return kSquare * (n % 8);
}
int square_y(int n) {
    return kSquare * (n / 8);
}

// Typing in batches of eight keys, each batch when Write waits, so that the
// keyboard buffer never overflows. The title takes the first key.
std::string write_script(const std::vector<std::string>& batches) {
    std::string script = "idle\nkey x\n";
    for (const std::string& b : batches) script += "idle\n" + b + "\n";
    return script;
}

// Pixels of the text colour inside square n.
int text_pixels_in_square(const Rig& rig, int n, std::uint8_t text_colour) {
    int count = 0;
    for (int y = square_y(n); y <= square_y(n) + kSquare && y < kScreenHeight; ++y) {
        for (int x = square_x(n); x <= square_x(n) + kSquare; ++x) {
            if (rig.pixel(x, y) == text_colour) ++count;
        }
    }
    return count;
}

std::vector<int> squares_with_text(const Rig& rig) {
    const auto text_colour = static_cast<std::uint8_t>(rig.machine.gfx.colour & 15);
    std::vector<int> out;
    for (int n = 0; n < 48; ++n) {
        if (text_pixels_in_square(rig, n, text_colour) > 0) out.push_back(n);
    }
    return out;
}

struct EraseCase {
    const char* name;
    std::vector<std::string> batches;
    std::vector<int> squares;  // the squares holding a character afterwards
};

TEST(WriteErase, BackspaceDeleteAndCapitalSTakeTheLastCharacterBack) {
    const std::vector<EraseCase> cases = {
        {"capital S erases", {"type abS"}, {0}},
        {"small s types", {"type abs"}, {0, 1, 2}},
        {"S frees the square for the next key", {"type abSc"}, {0, 1}},
        {"Backspace erases", {"type ab", "key Backspace"}, {0}},
        {"Delete erases", {"type ab", "key Delete"}, {0}},
        {"erasing down to empty", {"type ab", "key Backspace Backspace Backspace"}, {}},
        {"Backspace on an empty grid, then a", {"key Backspace", "type a"}, {0}},
        {"extended keys type their scan code", {"key Up Down F1"}, {0, 1, 2}},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(write_script(c.batches));
        EXPECT_EQ(rig.run(write_activity), RunEnd::kWaitingForKey);
        EXPECT_EQ(squares_with_text(rig), c.squares);
    }
}

TEST(WriteErase, BackspaceOnAnEmptyGridBlanksTheFirstSquare) {
    // The blanking bar is in the background's number, from (0, 0) to
    // (79, 79); on a background other than black it differs from colour 0.
    for (std::uint32_t seed = 1; seed < 20; ++seed) {
        Rig rig(write_script({"key Backspace"}));
        rig.run([&] {
            srand(seed);
            write_activity();
        });
        const auto background = static_cast<std::uint8_t>(rig.machine.gfx.background);
        if (background == 0) continue;
        EXPECT_EQ(rig.pixel(0, 0), background);
        EXPECT_EQ(rig.pixel(79, 79), background);
        EXPECT_EQ(rig.pixel(80, 79), 0);
        EXPECT_EQ(rig.pixel(79, 80), 0);
        EXPECT_EQ(squares_with_text(rig), std::vector<int>{});
        return;
    }
    FAIL() << "no seed gave a background other than black";
}

TEST(WriteTyping, ExtendedKeysTypeTheCharacterOfTheirScanCode) {
    // Up types H, F1 types ';': the same pixels as typing them.
    Rig arrows(write_script({"key Up F1"}));
    arrows.run(write_activity);
    Rig letters(write_script({"type H;"}));
    letters.run(write_activity);
    EXPECT_TRUE(arrows.machine.screen.pixels == letters.machine.screen.pixels);
}

TEST(WriteTyping, EveryCharacterInsideItsSquareAndEscDrawnBeforeTheEnd) {
    // 47 characters, then Esc drawn into square 47 as its glyph: no wipe.
    const std::string row = "WM#@QXBH";
    std::vector<std::string> batches;
    for (int r = 0; r < 5; ++r) batches.push_back("type " + row);
    batches.push_back("type WM#@QXB");
    batches.push_back("key Esc");
    Rig rig(write_script(batches));
    EXPECT_EQ(rig.run(write_activity), std::nullopt);
    EXPECT_TRUE(rig.host().tones().empty()) << "no wipe after Esc";

    // Each 56 x 56 cell centred on (x + 39, y + 39): from (x + 11, y + 11) to
    // (x + 66, y + 66), the last column (x 553) and the last row (y 395) too.
    const auto text_colour = static_cast<std::uint8_t>(rig.machine.gfx.colour & 15);
    std::array<int, 48> per_square{};
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (rig.pixel(x, y) == 0) continue;
            ASSERT_EQ(rig.pixel(x, y), text_colour) << x << "," << y;
            const int n = 8 * (y / kSquare) + x / kSquare;
            ASSERT_LT(n, 48) << x << "," << y;
            EXPECT_GE(x, square_x(n) + 11) << x << "," << y;
            EXPECT_LE(x, square_x(n) + 66) << x << "," << y;
            EXPECT_GE(y, square_y(n) + 11) << x << "," << y;
            EXPECT_LE(y, square_y(n) + 66) << x << "," << y;
            ++per_square[static_cast<std::size_t>(n)];
        }
    }
    for (int n = 0; n < 48; ++n) EXPECT_GT(per_square[static_cast<std::size_t>(n)], 0) << n;
}

TEST(WriteTyping, ReturnAfterTheTitleIsTypedAndEnds) {
    // The title's key is any key; the Return after it is drawn, then ends.
    Rig rig("idle\nkey Enter\nidle\nkey Enter");
    EXPECT_EQ(rig.run(write_activity), std::nullopt);
    EXPECT_EQ(squares_with_text(rig), std::vector<int>{0});
}

TEST(WriteWipe, After48CharactersTheGridIsWipedWithFallingChirps) {
    std::vector<std::string> batches;
    for (int r = 0; r < 6; ++r) batches.push_back("type WM#@QXBH");
    Rig rig(write_script(batches));
    EXPECT_EQ(rig.run(write_activity), std::nullopt) << "Write returns by itself";

    // An empty screen: every pixel shows the background's shade, whether it
    // is colour 0 or the blanking bars' background number.
    const std::uint32_t background_rgb = rig.machine.screen.rgb(0);
    int not_background = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (rig.machine.screen.rgb(rig.pixel(x, y)) != background_rgb) ++not_background;
        }
    }
    EXPECT_EQ(not_background, 0);

    // One chirp a square, from square 47 down to square 0: with s = (x + y) 8
    // of its corner, s + 300, s + 100 and s + 400 Hz.
    std::vector<int> hz;
    for (const ToneChange& t : rig.host().tones()) {
        if (t.freq_hz != 0) hz.push_back(t.freq_hz);
    }
    ASSERT_EQ(hz.size(), 3u * 48);
    const std::vector<std::pair<int, std::array<int, 3>>> named = {
        {47, {7884, 7684, 7984}},  // (553, 395)
        {40, {3460, 3260, 3560}},  // (0, 395)
        {7, {4724, 4524, 4824}},   // (553, 0)
        {0, {300, 100, 400}},
    };
    for (const auto& [square, tones] : named) {
        SCOPED_TRACE(square);
        const auto at = static_cast<std::size_t>(3 * (47 - square));
        EXPECT_EQ(hz[at], tones[0]);
        EXPECT_EQ(hz[at + 1], tones[1]);
        EXPECT_EQ(hz[at + 2], tones[2]);
    }
}

}  // namespace
}  // namespace pobo::test
