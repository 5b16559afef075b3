// The car (G), the helicopter (H), the thrown ball (I) and the bicycle (J):
// how they are built key by key, what the wheels and rotor do, and the
// engine's roar.
#include <cmath>
#include <set>

#include "common/draw_helpers.h"
#include "harness.h"
#include "pictures/car.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo::test {
namespace {

struct Probe {
    const char* part;
    int x, y;
    int colour;      // once the part is drawn
    int before = 0;  // until then
};

// One pixel inside each part of the car, in building order: the body is
// red, the wheels green (below the body, clear of every spoke), the
// windows blue. The sky is colour 0 (shown light blue).
const std::vector<Probe> kCarParts = {
    {"body", 300, 250, 4},           {"back wheel", 235, 345, 2},      {"front wheel", 480, 345, 2},
    {"back window", 230, 220, 1, 4}, {"front window", 355, 220, 1, 4},
};

struct BuildCase {
    std::string script;
    std::optional<RunEnd> end;
    std::size_t parts_drawn;
};

TEST(CarPicture, TheFirstWaitDropsKeysTypedAheadTheOthersTakeThem) {
    const std::vector<BuildCase> cases = {
        // Typed before the picture: the wait after the body drops them all.
        {"type abcde", RunEnd::kWaitingForKey, 1},
        // Typed once the car waits: the four read_key waits take them at
        // once, and the sixth key ends the wheels' turning.
        {"idle\ntype abcdex", std::nullopt, 5},
        {"idle\ntype ab", RunEnd::kWaitingForKey, 3},
        {"idle\nkey a\nidle\nkey b\nidle\nkey c", RunEnd::kWaitingForKey, 4},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.script);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(car_picture), c.end);
        for (std::size_t i = 0; i < kCarParts.size(); ++i) {
            const Probe& p = kCarParts[i];
            EXPECT_EQ(rig.pixel(p.x, p.y), i < c.parts_drawn ? p.colour : p.before) << p.part;
        }
    }
}

TEST(CarPicture, WheelsStayUnfilledRimsWhenTheOutlineColourIsBlue) {
    struct Case {
        std::int16_t outline;
        int wheel;  // inside both wheels, below the body
    };
    for (const Case c : {Case{63, 2}, Case{1, 0}, Case{5, 2}}) {
        SCOPED_TRACE(c.outline);
        Rig rig("idle\ntype abcdex");
        rig.run([&] {
            setcolor(c.outline);  // as the spelling boxes leave it
            car_picture();
        });
        EXPECT_EQ(rig.pixel(235, 345), c.wheel);
        EXPECT_EQ(rig.pixel(480, 345), c.wheel);
        EXPECT_EQ(rig.pixel(220, 365), 1) << "the back wheel's blue rim, at its bottom";
        EXPECT_EQ(rig.pixel(465, 275), 1) << "the front wheel's blue rim, at its top";
        // The spokes are drawn all the same, over the sky when unfilled.
        EXPECT_EQ(rig.pixel(240, 340), 4) << "back wheel, diagonal spoke";
        EXPECT_EQ(rig.pixel(485, 340), 4) << "front wheel, diagonal spoke";
    }
}

TEST(CarPicture, AWaitingKeyStopsTheWheelsAfterNinetyFramesAndStaysUnread) {
    // The key waits from the start. Frame 40 turns the spokes into a red
    // plus, frame 82 (phase 1 again) back into a red X over a green plus:
    // after exactly 90 frames the wheels show the X.
    Rig rig("idle\ntype abcdex");
    EXPECT_EQ(rig.run(car_picture), std::nullopt);
    for (const int w : {0, 245}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(rig.pixel(240 + w, 340), 4) << "diagonal 1, red";
        EXPECT_EQ(rig.pixel(200 + w, 340), 4) << "diagonal 2, red";
        EXPECT_EQ(rig.pixel(220 + w, 355), 2) << "upright, wiped green";
        EXPECT_EQ(rig.pixel(185 + w, 320), 2) << "crossbar, wiped green";
    }
    EXPECT_TRUE(rig.machine.keyboard.has_byte()) << "the key is left for the key loop";
}

// Steps of the generator from one seed to another (each rand() is one).
int rand_steps(std::uint32_t from, std::uint32_t to) {
    int n = 0;
    for (; from != to && n < 1'000'000; ++n) from = from * 22695477u + 1u;
    return n;
}

TEST(CarPicture, SpokesFollowTheEightyOneFrameCycle) {
    // A key arriving at various moments after the build: the frames run
    // so far (60 random numbers each, for the puffs) tell which spokes
    // show. Phase 1 (frames 1, 82, 163, ...) gives the X, phase 40
    // (frames 40, 121, ...) the plus.
    std::set<std::string> seen;
    for (int wait_ms = 150; wait_ms <= 400; wait_ms += 4) {
        Rig rig("idle\ntype abcde\nwait " + std::to_string(wait_ms) + "\nkey x");
        const std::uint32_t seed_before = rig.machine.rand_seed;
        ASSERT_EQ(rig.run(car_picture), std::nullopt);
        const int steps = rand_steps(seed_before, rig.machine.rand_seed);
        ASSERT_EQ(steps % 60, 0);
        const int frames = steps / 60;
        ASSERT_GE(frames, 90);
        bool plus = false;
        std::int16_t phase = 0;
        for (int f = 1; f <= frames; ++f) {
            phase = static_cast<std::int16_t>(phase + 1 > 80 ? 0 : phase + 1);
            if (phase == 40) plus = true;
            if (phase == 1) plus = false;
        }
        SCOPED_TRACE(std::to_string(frames) + " frames");
        seen.insert(plus ? "plus" : "X");
        for (const int w : {0, 245}) {
            EXPECT_EQ(rig.pixel(220 + w, 355), plus ? 4 : 2) << "upright";
            EXPECT_EQ(rig.pixel(240 + w, 340), plus ? 2 : 4) << "diagonal";
        }
    }
    EXPECT_EQ(seen.size(), 2u) << "the waits reach both shapes";
}

TEST(CarPicture, CaptionAndExhaustPuffs) {
    Rig rig("idle\ntype abcdex");
    rig.run(car_picture);
    // "BRRM - BRRM" in colour 62 (yellow, 14), centred on (240, 420):
    // eleven 32-pixel cells from x 64 to 415, y 404 to 435.
    int inside = 0;
    int outside = 0;
    for (int y = 380; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (rig.pixel(x, y) != 14) continue;
            (x >= 64 && x <= 415 && y >= 404 && y <= 435 ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    // The puffs: only white (15) or sky (the colour 9 that wipes them)
    // inside their boxes, some of each after 90 frames, nothing beside.
    int white = 0;
    int wiped = 0;
    for (const int left : {130, 110, 90}) {
        for (int y = 320; y < 326; ++y) {
            for (int x = left; x < left + 8; ++x) {
                const int c = rig.pixel(x, y);
                white += c == 15 ? 1 : 0;
                wiped += c == 9 ? 1 : 0;
            }
        }
        EXPECT_EQ(rig.pixel(left + 8, 322), 0);
        EXPECT_EQ(rig.pixel(left + 3, 326), 0);
    }
    EXPECT_GT(white, 0);
    EXPECT_GT(wiped, 0);
}

TEST(FilledQuad, FillsAndOutlinesInOneColourAndLeavesTheStyles) {
    Rig rig;
    rig.run([] { filled_quad(100, 100, 200, 100, 200, 150, 100, 150, 60); });
    EXPECT_EQ(rig.pixel(150, 125), 12) << "60 shows as 12";
    EXPECT_EQ(rig.pixel(100, 100), 12);
    EXPECT_EQ(rig.pixel(99, 125), 12) << "the outline is 3 pixels thick";
    EXPECT_EQ(rig.pixel(96, 125), 0);
    EXPECT_EQ(rig.machine.gfx.colour, 60);
    EXPECT_EQ(rig.machine.gfx.fill.pattern, 1);
    EXPECT_EQ(rig.machine.gfx.fill.colour, 60);
    EXPECT_EQ(rig.machine.gfx.line.thickness, 3);
}

// Seeds whose first two numbers give engine_noise its a and b.
std::uint32_t seed_giving_b(int b) {
    Machine m;
    MachineScope scope(m);
    for (std::uint32_t seed = 1;; ++seed) {
        srand(seed);
        rand();
        if (rand() % 10 == b) return seed;
    }
}

TEST(EngineNoise, LastsTwentyTimes140Plus7bMilliseconds) {
    for (const int b : {0, 4, 9}) {
        SCOPED_TRACE(b);
        Rig rig;
        const std::uint32_t seed = seed_giving_b(b);
        int a = 0;
        {
            srand(seed);
            a = rand() % 100;
            srand(seed);
        }
        const std::int64_t start_ns = rig.machine.clock_ns();
        rig.run(engine_noise);
        const double elapsed_ms = static_cast<double>(rig.machine.clock_ns() - start_ns) / kMs;
        EXPECT_NEAR(elapsed_ms, 20 * (140 + 7 * b), 0.1);
        const std::vector<Tone> tones = tones_since(rig.host().tones(), start_ns);
        ASSERT_EQ(tones.size(), 140u) << "seventy bursts, each followed by silence";
        // First sweep: 5000 + a Hz for 5 + b ms, then as long a gap.
        EXPECT_EQ(tones[0], (Tone{0, 5000 + a}));
        EXPECT_EQ(tones[1], (Tone{5 + b, 0}));
        EXPECT_EQ(tones[2], (Tone{10 + 2 * b, 4500 + a}));
        EXPECT_EQ(tones[19].hz, 0);
        EXPECT_EQ(tones[18].hz, 500 + a);
        // Last sweep: bursts of 35 + b ms; silence for the last gap.
        EXPECT_EQ(tones[139].ms - tones[138].ms, 35 + b);
        EXPECT_EQ(tones.back().hz, 0);
    }
}

// One pixel inside each helicopter part, in drawing order.
const std::vector<Probe> kHelicopterParts = {
    {"body", 200, 250, 13},
    {"cockpit window", 400, 250, 9},
    {"rotor", 200, 182, 7},
    {"skids", 400, 322, 7},
};

TEST(HelicopterPicture, KeysTypedAheadBuildItWithoutPauses) {
    const std::vector<BuildCase> cases = {
        {"type abc", std::nullopt, 4},  // typed during the large letter
        {"type ab", RunEnd::kWaitingForKey, 3},
        {"", RunEnd::kWaitingForKey, 1},
        {"idle\nkey a\nidle\nkey b\nidle\nkey c", std::nullopt, 4},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.script);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(helicopter_picture), c.end);
        for (std::size_t i = 0; i < kHelicopterParts.size(); ++i) {
            const Probe& p = kHelicopterParts[i];
            EXPECT_EQ(rig.pixel(p.x, p.y), i < c.parts_drawn ? p.colour : p.before) << p.part;
        }
        EXPECT_EQ(rig.machine.gfx.background, 10);
    }
}

TEST(RotorNoise, TwentySweepsPassBeforeAWaitingKeyStopsIt) {
    Rig rig("key x");
    rig.machine.advance(1);
    const std::int64_t start_ns = rig.machine.clock_ns();
    EXPECT_EQ(rig.run(rotor_noise), std::nullopt);
    const std::vector<Tone> tones = tones_since(rig.host().tones(), start_ns);
    // Each sweep: ten low clicks 1050, 949, ..., 141 Hz, each cut off by a
    // high tone 10000, 12010, ..., 28090 Hz.
    for (const int hz : {1050, 949, 141, 10000, 28090}) EXPECT_EQ(onsets(tones, hz), 20) << hz;
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(tones.front(), (Tone{60, 1050})) << "60 ms of silence first";
    EXPECT_EQ(tones.back().hz, 0);
    EXPECT_TRUE(rig.machine.keyboard.has_byte()) << "the key is left for the key loop";
}

TEST(RotorNoise, ReseedsFromTheTimeOfDay) {
    // Whatever the numbers before, after the noise they follow the time.
    std::vector<std::int16_t> next;
    for (const std::uint32_t earlier_seed : {1u, 777u}) {
        Rig rig("key x");
        rig.machine.advance(1);
        srand(earlier_seed);
        rig.run(rotor_noise);
        next.push_back(rand());
    }
    EXPECT_EQ(next[0], next[1]);
}

TEST(BallArc, TwelveDiscsAlongTheArcOverTheLargeLetter) {
    // Disc centres: x grows by 8i, y falls by 15 (2i - i*i/4).
    const std::vector<std::pair<int, int>> centres = {
        {10, 470},  {18, 440},  {34, 395},  {58, 335},  {90, 275},  {130, 215},
        {178, 170}, {234, 140}, {298, 140}, {370, 170}, {450, 245}, {538, 365}};
    Rig rig;
    Screen letter;
    int outline = 0;
    rig.run([&] {
        show_big_key(319, 239, 'I');
        settextstyle(0, 0, 1);
        letter = rig.machine.screen;
        outline = getcolor() & 15;
    });
    const std::int64_t start_ns = rig.machine.clock_ns();
    EXPECT_EQ(rig.run(ball_arc), std::nullopt);

    auto near_a_disc = [&](int x, int y, std::size_t from) {
        for (std::size_t j = from; j < centres.size(); ++j) {
            const double d = std::hypot(x - centres[j].first, y - centres[j].second);
            if (d <= 22) return true;
        }
        return false;
    };
    // Each disc's outline, at an extreme point no later disc covers.
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const auto [cx, cy] = centres[i];
        bool checked = false;
        for (const auto& [dx, dy] : {std::pair{0, -20}, {20, 0}, {0, 20}, {-20, 0}}) {
            const int x = cx + dx;
            const int y = cy + dy;
            if (x < 0 || y < 0 || x > 639 || y > 479 || near_a_disc(x, y, i + 1)) continue;
            EXPECT_EQ(rig.pixel(x, y), outline) << "disc " << i + 1 << " at " << x << "," << y;
            checked = true;
        }
        EXPECT_TRUE(checked) << "disc " << i + 1;
    }
    // Nothing cleared: away from the discs the large letter stays.
    int letter_pixels = 0;
    int changed = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (near_a_disc(x, y, 0)) continue;
            changed += rig.pixel(x, y) != letter.at(x, y) ? 1 : 0;
            letter_pixels += letter.at(x, y) != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(changed, 0);
    EXPECT_GT(letter_pixels, 1000);
    // Three 50 Hz thuds of 10, 20 and 30 ms for each disc.
    EXPECT_EQ(onsets(tones_since(rig.host().tones(), start_ns), 50), 36);
}

// One pixel on each step of the bicycle, in building order, after the
// green wheels: the five stroke groups, the handlebar, the chain wheel.
const std::vector<Probe> kBicycleSteps = {
    {"saddle", 275, 200, 2},      {"seat tube", 300, 270, 2}, {"pedal arm", 355, 320, 2},
    {"down tube", 365, 270, 2},   {"top tube", 325, 220, 2},  {"handlebar", 390, 197, 1},
    {"chain wheel", 340, 326, 4},
};

std::string eight_fresh_keys_then(const std::string& last) {
    std::string script;
    for (int i = 0; i < 7; ++i) script += "idle\nkey a\n";
    return script + "idle\nkey a " + last + "\n";
}

TEST(BicyclePicture, EveryStepNeedsAFreshKey) {
    const std::vector<BuildCase> cases = {
        {"type abcdefgh", RunEnd::kWaitingForKey, 0},
        {"idle\ntype abcdefgh", RunEnd::kWaitingForKey, 1},
        {"idle\nkey a\nidle\nkey b\nidle\nkey c", RunEnd::kWaitingForKey, 3},
        {eight_fresh_keys_then("x"), std::nullopt, 7},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.script);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(bicycle_picture), c.end);
        EXPECT_EQ(rig.pixel(220, 360), 2) << "back wheel";
        EXPECT_EQ(rig.pixel(420, 280), 2) << "front wheel";
        for (std::size_t i = 0; i < kBicycleSteps.size(); ++i) {
            const Probe& p = kBicycleSteps[i];
            EXPECT_EQ(rig.pixel(p.x, p.y), i < c.parts_drawn ? p.colour : p.before) << p.part;
        }
    }
}

TEST(BicyclePicture, AKeyWaitingFromTheStartEndsTheSpokesAfterTenFrames) {
    Rig rig(eight_fresh_keys_then("x"));
    EXPECT_EQ(rig.run(bicycle_picture), std::nullopt);
    // Frame 1 drew the red X over a green plus; frame 40 never came.
    for (const int w : {0, 200}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(rig.pixel(240 + w, 340), 4) << "diagonal 1, red";
        EXPECT_EQ(rig.pixel(200 + w, 340), 4) << "diagonal 2, red";
        EXPECT_EQ(rig.pixel(220 + w, 355), 2) << "upright, green";
    }
    EXPECT_TRUE(rig.machine.keyboard.has_byte()) << "the key is left for the key loop";
}

}  // namespace
}  // namespace pobo::test
