// The star sky, the six-pointed star, the rocket's moons and minimum run,
// and the twinkling of the sky.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "activities/activities.h"
#include "activities/rocket.h"
#include "activities/stars.h"
#include "harness.h"
#include "platform/graphics.h"

namespace pobo::test {
namespace {

// One star of the sky, worked out from the program's generator formula:
// seed = seed * 22695477 + 1, value = (seed >> 16) & 0x7fff, from seed 1.
struct Dot {
    int x = 0;
    int y = 0;
    int colour = 0;
    bool cross = false;
};

std::vector<Dot> sky_from_generator() {
    std::uint32_t seed = 1;
    auto next = [&seed] {
        seed = seed * 22695477u + 1u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
    std::vector<Dot> sky(1000);
    for (Dot& d : sky) {
        d.x = next() % 639;
        d.y = next() % 479;
        d.colour = next() % 15 + 1;
        d.cross = next() % 20 == 0;
    }
    return sky;
}

// The five dots of a star (one when it has no cross), centre first.
std::vector<std::array<int, 2>> dots_of(const Dot& d) {
    std::vector<std::array<int, 2>> dots = {{d.x, d.y}};
    if (d.cross) {
        dots.push_back({d.x + 1, d.y});
        dots.push_back({d.x - 1, d.y});
        dots.push_back({d.x, d.y + 1});
        dots.push_back({d.x, d.y - 1});
    }
    return dots;
}

bool on_screen(int x, int y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

std::string keys_after_idle(int count, const char* key = "a") {
    std::string script;
    for (int i = 0; i < count; ++i) script += std::string("idle\nkey ") + key + "\n";
    return script;
}

// --- the star sky ------------------------------------------------------------

struct SkyCase {
    const char* name;
    const char* script;
    void (*draw)();
};

TEST(StarSky, PixelsAreExactlyTheGeneratorsDotsFromSeedOne) {
    // On a cleared screen (all colour 0). A key already waiting when the sky
    // is complete ends the twinkling before its first pass.
    const std::vector<SkyCase> cases = {
        {"star_field", "", star_field},
        {"twinkling_sky with a key waiting", "key a", twinkling_sky},
    };
    std::array<std::uint8_t, kScreenWidth * kScreenHeight> expected{};
    for (const Dot& d : sky_from_generator()) {
        for (const auto& [x, y] : dots_of(d)) {
            if (on_screen(x, y))
                expected[y * kScreenWidth + x] = static_cast<std::uint8_t>(d.colour);
        }
    }
    for (const SkyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(c.draw), std::nullopt);
        int wrong = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (rig.pixel(x, y) != expected[y * kScreenWidth + x] && ++wrong <= 5) {
                    ADD_FAILURE() << "(" << x << ", " << y << "): " << int(rig.pixel(x, y))
                                  << ", expected " << int(expected[y * kScreenWidth + x]);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(StarSky, FirstStarOfTheSkyAtItsPlace) {
    // The first four values from seed 1 are 346, 130, 10982, 1090:
    // x = 346 mod 639, y = 130 mod 479, colour 10982 mod 15 + 1 = 3, and
    // 1090 mod 20 = 10, so no cross.
    Rig rig;
    rig.run(star_field);
    EXPECT_EQ(rig.pixel(346, 130), 3);
}

TEST(StarOutline, CornersForSizeSixAt120And80) {
    // a = 0.4472 * 6 = 2, b = 0.89 * 6 = 5 (both truncated).
    const std::vector<std::array<int, 2>> corners = {
        {120, 92}, {118, 87}, {112, 87}, {114, 82}, {112, 77}, {118, 77},
        {120, 72}, {122, 77}, {128, 77}, {126, 82}, {128, 87}, {122, 87},
    };
    Rig rig;
    rig.run([] {
        setcolor(14);
        star_outline(6, 120, 80);
    });
    for (const auto& [x, y] : corners) EXPECT_EQ(rig.pixel(x, y), 14) << x << ", " << y;
    // The middle stays empty; the 3-pixel line reaches one pixel past a tip.
    EXPECT_EQ(rig.pixel(120, 82), 0);
    EXPECT_EQ(rig.pixel(120, 94), 0);
    EXPECT_EQ(rig.pixel(120, 70), 0);
    EXPECT_EQ(rig.machine.gfx.line.thickness, 3) << "the thick solid line stays set";
}

// --- the rocket's moons ----------------------------------------------------------

// Key presses: 13 for the build-up (sky, rocket with the first porthole, ten
// more portholes, planet), then one before each of the eight stars and one
// before each moon of the first pass.
constexpr int kKeysBeforeInnerMoon = 22;
constexpr int kKeysBeforeOuterMoon = 23;

// Moon centres, from the planet's centre (400, 380), truncated:
// inner (radius 60) at 7 pi/6: (348.04, 350.00).
// outer (radius 80) at pi/8: (473.91, 410.61); at 10 pi/8: (343.43, 323.43);
// at 11 pi/8: (369.39, 306.09).
// inner at pi + 10 pi/6 (wrapped to 4 pi/6 after 0): (370.00, 431.96);
// at pi + 11 pi/6: (348.04, 410.00).
constexpr std::array<int, 2> kInnerFirst = {348, 350};
constexpr std::array<int, 2> kOuterAtStep1 = {473, 410};
constexpr std::array<int, 2> kOuterAtStep10 = {343, 323};
constexpr std::array<int, 2> kOuterAtStep11 = {369, 306};
constexpr std::array<int, 2> kInnerAtStep10 = {370, 431};
constexpr std::array<int, 2> kInnerAtStep11 = {348, 410};

// Runs `runs` rockets one after the other from the script, until the time
// limit or the end of the script.
std::optional<RunEnd> run_rockets(Rig& rig, int runs) {
    return rig.run([runs] {
        for (int i = 0; i < runs; ++i) rocket_activity();
    });
}

TEST(RocketMoons, InnerMoonStartsAtSevenSixthsOfPiInEveryRun) {
    struct Case {
        const char* name;
        std::string script;
        int runs;
    };
    // For the second run, the first run's last key waits and is the second
    // run's first build-up key.
    const std::vector<Case> cases = {
        {"first run", keys_after_idle(kKeysBeforeInnerMoon), 1},
        {"second run",
         keys_after_idle(kKeysBeforeOuterMoon) + "key a\n" +
             keys_after_idle(kKeysBeforeInnerMoon - 1),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.script);
        // Waits for the key before the outer moon.
        EXPECT_EQ(run_rockets(rig, c.runs), RunEnd::kWaitingForKey);
        EXPECT_EQ(rig.pixel(kInnerFirst[0], kInnerFirst[1]), 4);
    }
}

TEST(RocketMoons, OuterMoonStartsAtZeroAndContinuesAcrossRuns) {
    struct Case {
        const char* name;
        std::string script_to_wait;  // ends waiting for the key before the outer moon
        int runs;
        std::array<int, 2> outer_first;
    };
    const std::vector<Case> cases = {
        {"first run of the program", keys_after_idle(kKeysBeforeInnerMoon), 1, kOuterAtStep1},
        // The first run makes ten passes, the second run's first step is the
        // outer moon's eleventh.
        {"after a ten-pass run",
         keys_after_idle(kKeysBeforeOuterMoon) + "key a\n" +
             keys_after_idle(kKeysBeforeInnerMoon - 1),
         2, kOuterAtStep11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The moment the program waits for the key before the outer moon...
        Rig probe(c.script_to_wait);
        ASSERT_EQ(run_rockets(probe, c.runs), RunEnd::kWaitingForKey);
        const std::int64_t wait_ns = probe.machine.clock_ns();
        // ... then the same run with that key, stopped 50 ms later, inside the
        // next pass's first 70 ms delay, before the outer moon is erased.
        Rig rig(c.script_to_wait + "idle\nkey a\n", names("", ""), wait_ns + 50 * kMs);
        EXPECT_EQ(run_rockets(rig, c.runs), RunEnd::kTimeLimit);
        EXPECT_EQ(rig.pixel(c.outer_first[0], c.outer_first[1]), 15);
    }
}

TEST(RocketMinimumRun, TenPassesEvenWithAKeyWaiting) {
    struct Case {
        const char* name;
        const char* build_key;
        const char* late_key;  // after the last key of the first pass
    };
    // Esc and Enter only advance the picture in the build-up and first pass.
    const std::vector<Case> cases = {
        {"key waiting from the second pass", "a", "key b\n"},
        {"key pressed in the fifth pass", "a", "wait 600\nkey b\n"},
        {"Esc as the stepping key", "Esc", "key Esc\n"},
        {"Enter as the stepping key", "Enter", "key Enter\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(keys_after_idle(kKeysBeforeOuterMoon, c.build_key) + c.late_key);
        EXPECT_EQ(run_rockets(rig, 1), std::nullopt);
        // Ten steps of each moon: neither nine nor eleven.
        EXPECT_EQ(rig.pixel(kOuterAtStep10[0], kOuterAtStep10[1]), 15);
        EXPECT_EQ(rig.pixel(kInnerAtStep10[0], kInnerAtStep10[1]), 4);
        EXPECT_NE(rig.pixel(kOuterAtStep11[0], kOuterAtStep11[1]), 15);
        EXPECT_NE(rig.pixel(kInnerAtStep11[0], kInnerAtStep11[1]), 4);
        EXPECT_TRUE(rig.machine.keyboard.has_byte()) << "the ending key is left waiting";
    }
}

TEST(RocketMinimumRun, AfterTheMinimumAKeyEndsTheRunAtTheNextPass) {
    const std::string to_last_wait = keys_after_idle(kKeysBeforeInnerMoon);
    Rig probe(to_last_wait);
    ASSERT_EQ(run_rockets(probe, 1), RunEnd::kWaitingForKey);
    const std::int64_t last_key_ms = probe.now_ms();

    Rig rig(to_last_wait + "idle\nkey a\nwait 5000\nkey b\n");
    EXPECT_EQ(run_rockets(rig, 1), std::nullopt);
    // A pass is its two 70 ms moon delays plus the drawing of eight stars,
    // sixteen dotted flame lines and four discs, about 155 ms in all: the run
    // ends within the pass during which the key arrives.
    const std::int64_t key_ms = last_key_ms + 5000;
    EXPECT_GE(rig.now_ms(), key_ms);
    EXPECT_LT(rig.now_ms(), key_ms + 200);
}

// --- the twinkling ---------------------------------------------------------------

// The first star with a cross whose five dots lie on the screen and share no
// place with any other star's dots.
Dot lone_cross_star() {
    const std::vector<Dot> sky = sky_from_generator();
    std::array<std::uint8_t, kScreenWidth * kScreenHeight> uses{};
    for (const Dot& d : sky) {
        for (const auto& [x, y] : dots_of(d)) {
            if (on_screen(x, y)) ++uses[y * kScreenWidth + x];
        }
    }
    for (const Dot& d : sky) {
        if (!d.cross) continue;
        bool alone = true;
        for (const auto& [x, y] : dots_of(d))
            alone = alone && on_screen(x, y) && uses[y * kScreenWidth + x] == 1;
        if (alone) return d;
    }
    return Dot{};
}

TEST(Twinkle, CentreTwoStepsOnPerPassArmsOneAboveTheOldCentre) {
    struct Case {
        int centre_before;
        int passes;
        int centre_after;
        int arms_after;  // 16 shows as 0
    };
    const std::vector<Case> cases = {
        {1, 1, 3, 2},  {7, 1, 9, 8}, {13, 1, 15, 14}, {14, 1, 1, 15},
        {15, 1, 2, 0}, {0, 1, 2, 1}, {1, 2, 5, 4},    {13, 2, 2, 0},
    };
    const Dot star = lone_cross_star();
    ASSERT_TRUE(star.cross);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << c.centre_before << ", passes " << c.passes);
        Rig rig;
        rig.run([&] {
            star_field();
            putpixel(static_cast<std::int16_t>(star.x), static_cast<std::int16_t>(star.y),
                     static_cast<std::int16_t>(c.centre_before));
            for (int i = 0; i < c.passes; ++i) twinkle_pass();
        });
        EXPECT_EQ(rig.pixel(star.x, star.y), c.centre_after);
        EXPECT_EQ(rig.pixel(star.x + 1, star.y), c.arms_after);
        EXPECT_EQ(rig.pixel(star.x - 1, star.y), c.arms_after);
        EXPECT_EQ(rig.pixel(star.x, star.y + 1), c.arms_after);
        EXPECT_EQ(rig.pixel(star.x, star.y - 1), c.arms_after);
    }
}

TEST(Twinkle, TwinklesUntilAKeyAndLeavesItWaiting) {
    // The first star (346, 130) starts in colour 3; the sky twinkles until
    // the key arrives after 1 s, so the star has moved on.
    Rig rig("wait 1000\nkey Esc");
    EXPECT_EQ(rig.run(twinkling_sky), std::nullopt);
    EXPECT_GE(rig.now_ms(), 1000);
    EXPECT_NE(rig.pixel(346, 130), 3);
    EXPECT_TRUE(rig.machine.keyboard.has_byte());
}

// --- the saucer ------------------------------------------------------------------

TEST(Saucer, ElevenHumsAndABandWipedAcrossTheSky) {
    Rig rig;
    const std::int64_t start_ns = rig.machine.clock_ns();
    EXPECT_EQ(rig.run(saucer_flight), std::nullopt);
    // Each hum is tune_rising_steps(2): twelve 50 ms steps from 500 Hz.
    std::vector<Tone> hum_starts;
    for (const Tone& t : tones_since(rig.host().tones(), start_ns)) {
        if (t.hz == 500) hum_starts.push_back(t);
    }
    EXPECT_EQ(hum_starts.size(), 22u) << "two repeats in each of eleven hums";
    // The erased ellipses fill the band with the background number (1 after
    // the graphics start): the saucer's centres (0, 305), (300, 330), (600, 305).
    for (const auto& [x, y] : std::vector<std::array<int, 2>>{{0, 305}, {300, 330}, {600, 305}}) {
        EXPECT_EQ(rig.pixel(x, y), 1) << x << ", " << y;
    }
}

}  // namespace
}  // namespace pobo::test
