// The low tones (Q), the telephone and its bell (T), the ball (U) and the
// name with its butterfly (V), through the headless host.
#include <algorithm>
#include <cstring>
#include <set>

#include "common/colours.h"
#include "common/draw_helpers.h"
#include "harness.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/period_costs.h"
#include "platform/runtime.h"
#include "shell/screens.h"

namespace pobo::test {
namespace {

// The frequencies that start sounding, in order.
std::vector<int> sounded_hz(const std::vector<Tone>& tones) {
    std::vector<int> hz;
    for (const Tone& t : tones) {
        if (t.hz != 0) hz.push_back(t.hz);
    }
    return hz;
}

// ---------------------------------------------------------------- Q

struct LowToneKind {
    std::int64_t length_ms;
    int lowest_hz;
    int highest_hz;
    std::int64_t turn_ms;  // three tones with their rests
};
const std::vector<LowToneKind> kLowToneKinds = {
    {70, 35, 69, 279}, {100, 50, 99, 399}, {200, 50, 249, 798}, {400, 200, 399, 1599}};

const LowToneKind* kind_of_length(std::int64_t length_ms) {
    for (const LowToneKind& k : kLowToneKinds) {
        if (k.length_ms == length_ms) return &k;
    }
    return nullptr;
}

TEST(RandomLowTones, ElevenToTwentyTurnsOfThreeEqualLengthTones) {
    std::set<std::size_t> counts_seen;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        Rig rig;
        std::int64_t start_ns = 0;
        EXPECT_EQ(rig.run([&] {
            srand(seed);
            start_ns = rig.machine.clock_ns();
            random_low_tones();
        }),
                  std::nullopt);
        const auto& log = rig.host().tones();
        // Every tone starts from silence: on, off, on, off, ...
        std::vector<std::int64_t> on_ns;
        std::vector<std::int64_t> off_ns;
        std::vector<int> hz;
        for (const ToneChange& c : log) {
            if (c.at_ns < start_ns) continue;
            (c.freq_hz != 0 ? on_ns : off_ns).push_back(c.at_ns);
            if (c.freq_hz != 0) hz.push_back(c.freq_hz);
        }
        ASSERT_EQ(on_ns.size(), off_ns.size());
        ASSERT_EQ(on_ns.size() % 3, 0u);
        const std::size_t turns = on_ns.size() / 3;
        EXPECT_GE(turns, 11u);
        EXPECT_LE(turns, 20u);
        counts_seen.insert(turns);
        for (std::size_t t = 0; t < turns; ++t) {
            const std::int64_t length_ms = (off_ns[3 * t] - on_ns[3 * t]) / kMs;
            const LowToneKind* kind = kind_of_length(length_ms);
            ASSERT_NE(kind, nullptr) << "turn " << t << " tone of " << length_ms << " ms";
            for (std::size_t i = 3 * t; i < 3 * t + 3; ++i) {
                EXPECT_EQ((off_ns[i] - on_ns[i]) / kMs, kind->length_ms) << "turn " << t;
                EXPECT_GE(hz[i], kind->lowest_hz);
                EXPECT_LE(hz[i], kind->highest_hz);
            }
            // The turn, then 2 ms, then a few calls' worth of time.
            const std::int64_t next_ns = t + 1 < turns ? on_ns[3 * t + 3] : rig.machine.clock_ns();
            const std::int64_t turn_ns = next_ns - on_ns[3 * t];
            EXPECT_GE(turn_ns, (kind->turn_ms + 2) * kMs) << "turn " << t;
            EXPECT_LT(turn_ns, (kind->turn_ms + 3) * kMs) << "turn " << t;
        }
        EXPECT_EQ(rig.machine.speaker.divisor, 0);
    }
    EXPECT_GE(counts_seen.size(), 3u) << "the number of turns varies with the numbers drawn";
}

TEST(RandomLowTones, AWaitingKeyEndsItBeforeTheNextTurnUnread) {
    // Where the turns start when nothing is typed.
    std::vector<std::int64_t> turn_starts_ms;
    {
        Rig rig;
        rig.run(random_low_tones);
        const auto hz = rig.host().tones();
        int tone = 0;
        for (const ToneChange& c : hz) {
            if (c.freq_hz == 0) continue;
            if (tone++ % 3 == 0) turn_starts_ms.push_back(c.at_ns / kMs);
        }
        ASSERT_GE(turn_starts_ms.size(), 11u);
    }
    struct Case {
        std::string script;
        std::size_t turns;
    };
    const std::vector<Case> cases = {
        {"key a", 0},
        {"at " + std::to_string(turn_starts_ms[0] + 1) + "\nkey a", 1},
        {"at " + std::to_string(turn_starts_ms[4] + 1) + "\nkey a", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(random_low_tones), std::nullopt);
        EXPECT_EQ(sounded_hz(tones_since(rig.host().tones(), 0)).size(), 3 * c.turns);
        EXPECT_TRUE(rig.machine.keyboard.has_byte()) << "the key is left for the key loop";
    }
}

// ---------------------------------------------------------------- T

struct PhonePart {
    const char* part;
    int x, y;
    int colour;
};
// In building order; the dial lies over the body.
const std::vector<PhonePart> kPhoneParts = {
    {"handset", 300, 180, 9},
    {"body", 300, 220, 1},
    {"base", 300, 380, 9},
    {"dial", 300, 280, 5},
};

TEST(TelephonePicture, FourPiecesOnGreenThreeKeysOfAnyKind) {
    struct Case {
        std::string script;
        std::optional<RunEnd> end;
        std::size_t parts;
    };
    const std::vector<Case> cases = {
        {"", RunEnd::kWaitingForKey, 1},
        {keys_at_idle("a"), RunEnd::kWaitingForKey, 2},
        {keys_at_idle("a b"), RunEnd::kWaitingForKey, 3},
        {keys_at_idle("a b c"), std::nullopt, 4},
        {keys_at_idle("Esc Esc Esc"), std::nullopt, 4},
        // Typed ahead: the waits take them as they come.
        {"type abc", std::nullopt, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(telephone_picture), c.end);
        EXPECT_EQ(rig.machine.screen.palette[0], 2) << "a green screen";
        EXPECT_EQ(rig.pixel(20, 20), 0);
        for (std::size_t i = 0; i < kPhoneParts.size(); ++i) {
            const PhonePart& p = kPhoneParts[i];
            if (i < c.parts) {
                EXPECT_EQ(rig.pixel(p.x, p.y), p.colour) << p.part;
            } else {
                EXPECT_NE(rig.pixel(p.x, p.y), p.colour) << p.part << " not yet";
            }
        }
        // The outline, 3 pixels thick, in the colour in force (63 after start-up).
        for (int y = 159; y <= 161; ++y) EXPECT_EQ(rig.pixel(300, y), 15) << y;
    }
}

// Start times of the bell's 1500 Hz pulses.
std::vector<std::int64_t> pulse_starts_ns(const Rig& rig) {
    std::vector<std::int64_t> starts;
    for (const ToneChange& c : rig.host().tones()) {
        if (c.freq_hz == 1500) starts.push_back(c.at_ns);
    }
    return starts;
}

TEST(TelephoneRing, PulsesBurstsAndThePauseOfKeyboardTests) {
    Rig rig("", names("", ""), 6'000 * kMs);
    EXPECT_EQ(rig.run(telephone_ring), RunEnd::kTimeLimit);
    const auto starts = pulse_starts_ns(rig);
    ASSERT_GE(starts.size(), 80u);
    // One pulse: 1500 Hz for 15 ms, 600 Hz for 10 ms, silence for 20 ms.
    const auto pulse = tones_since(rig.host().tones(), starts[0]);
    ASSERT_GE(pulse.size(), 4u);
    EXPECT_EQ(pulse[0], (Tone{0, 1500}));
    EXPECT_EQ(pulse[1], (Tone{15, 600}));
    EXPECT_EQ(pulse[2], (Tone{25, 0}));
    EXPECT_EQ(pulse[3], (Tone{45, 1500}));  // and the next (plus one keyboard test)
    // Bursts of 39; between them 20 ms of the pulse's silence, then 2499
    // keyboard tests, then the next pulse's test.
    const std::int64_t pause_ns = 2500 * cost::kKbhitNs;
    for (const std::size_t first_of_burst : {std::size_t{39}, std::size_t{78}}) {
        const std::int64_t gap_ns = starts[first_of_burst] - starts[first_of_burst - 1];
        EXPECT_GE(gap_ns, 45 * kMs + pause_ns) << first_of_burst;
        EXPECT_LT(gap_ns, 46 * kMs + pause_ns) << first_of_burst;
    }
    for (std::size_t i = 1; i < 39; ++i) EXPECT_LT(starts[i] - starts[i - 1], 46 * kMs) << i;
}

TEST(TelephoneRing, TheFirstFiftyPulsesAlwaysSoundThenTheNextTestEnds) {
    std::vector<std::int64_t> starts_ms;
    {
        Rig rig("", names("", ""), 6'000 * kMs);
        rig.run(telephone_ring);
        for (const std::int64_t ns : pulse_starts_ns(rig)) starts_ms.push_back(ns / kMs);
        ASSERT_GE(starts_ms.size(), 80u);
    }
    struct Case {
        std::string script;
        std::size_t pulses;
    };
    const std::vector<Case> cases = {
        {"key a", 50},  // waiting before the first pulse
        {"at " + std::to_string(starts_ms[20] + 5) + "\nkey a", 50},
        {"at " + std::to_string(starts_ms[59] + 5) + "\nkey a", 60},
        // In the pause after the second burst: the ringing stops only at
        // the next pulse's test.
        {"at " + std::to_string(starts_ms[77] + 200) + "\nkey a", 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(telephone_ring), std::nullopt);
        EXPECT_EQ(pulse_starts_ns(rig).size(), c.pulses);
        EXPECT_EQ(rig.machine.speaker.divisor, 0);
        EXPECT_TRUE(rig.machine.keyboard.has_byte()) << "the key is not read";
    }
}

// ---------------------------------------------------------------- U

// The table value a pixel's colour number came from (random colours are
// 1-5, 7 and 56-62; never 20).
std::int16_t table_value(std::uint8_t pixel) {
    return pixel >= 8 ? static_cast<std::int16_t>(pixel + 48) : std::int16_t{pixel};
}

TEST(BallPicture, TwelveRingsInTheNextColourEachThenTwoSeconds) {
    Rig rig(keys_at_idle(repeated("Esc", 12)));
    std::int64_t last_key_ns = 0;
    EXPECT_EQ(rig.run(ball_picture), std::nullopt);
    for (const ToneChange& c : rig.host().tones()) {
        if (c.freq_hz == 499) last_key_ns = c.at_ns;  // the chirp after the last key
    }
    EXPECT_GE(rig.machine.clock_ns() - last_key_ns, 2000 * kMs) << "the ball stays two seconds";
    EXPECT_LT(rig.machine.clock_ns() - last_key_ns, 2100 * kMs);

    // Each ring 20 pixels wide; 10 pixels inside each disc's top edge.
    std::vector<std::uint8_t> rings;
    for (int r = 239; r > 10; r -= 20) rings.push_back(rig.pixel(319, 239 - r + 10));
    ASSERT_EQ(rings.size(), 12u);
    for (std::size_t i = 1; i < rings.size(); ++i) {
        EXPECT_EQ(next_colour(table_value(rings[i - 1])) & 15, rings[i]) << "ring " << i;
    }
    EXPECT_EQ(rig.pixel(319, 239), rings.back()) << "the smallest disc in the middle";
    // The largest disc spans x 80 to 558 and y 0 to 478.
    EXPECT_EQ(rig.pixel(80, 239), rings[0]);
    EXPECT_EQ(rig.pixel(558, 239), rings[0]);
    EXPECT_EQ(rig.pixel(319, 0), rings[0]);
    EXPECT_EQ(rig.pixel(319, 478), rings[0]);
    EXPECT_EQ(rig.pixel(79, 239), 0);
    EXPECT_EQ(rig.pixel(559, 239), 0);
    EXPECT_EQ(rig.pixel(319, 479), 0);

    // One chirp per key, falling with the radius: 719/619/519 Hz first,
    // 499/399/299 Hz last, 5 ms each with 1 ms rests.
    const auto hz = sounded_hz(tones_since(rig.host().tones(), 0));
    ASSERT_EQ(hz.size(), 36u);
    EXPECT_EQ(std::vector<int>(hz.begin(), hz.begin() + 3), (std::vector<int>{719, 619, 519}));
    EXPECT_EQ(std::vector<int>(hz.end() - 3, hz.end()), (std::vector<int>{499, 399, 299}));
}

TEST(BallPicture, WaitsForAKeyAfterEveryDisc) {
    Rig rig(keys_at_idle(repeated("u", 11)));
    EXPECT_EQ(rig.run(ball_picture), RunEnd::kWaitingForKey);
    EXPECT_EQ(sounded_hz(tones_since(rig.host().tones(), 0)).size(), 33u);
}

// ---------------------------------------------------------------- V

// A rig whose greeted name is `name`, as the greeting screen would set it.
struct NameRig {
    NameRig(const std::string& name, const std::string& script) : rig(script, names(name, "")) {
        toggle_greeted_name();
    }
    // V as the key loop runs it, after the large letter.
    std::optional<RunEnd> run() { return rig.run(after_big_key('V', name_picture)); }
    Rig rig;
};

struct NameCase {
    const char* name;
    std::string keys;
    std::optional<RunEnd> end;
    std::vector<int> hz;  // every tone that sounds, in order
};

TEST(NamePicture, TypedLettersGrowWithChirpsRisingAcrossTheRow) {
    // Nine a's for ANNA: both A's grow eight times, each time with its
    // chirp; the eighth step ends with the rumbles; the ninth a is silent.
    std::vector<int> nine_a;
    for (int step = 1; step <= 8; ++step) {
        for (const int base : {1700, 4100}) {
            nine_a.insert(nine_a.end(), {base, base - 100, base - 200});
            if (step == 8) nine_a.insert(nine_a.end(), {20, 40});
        }
    }
    // Chirps of 10 x + 500, 10 x + 400, 10 x + 300 Hz for the letter at x;
    // a letter reaching full size adds the rumble, whose 10 Hz is silent.
    const std::vector<NameCase> cases = {
        {"ANNA", "n", RunEnd::kWaitingForKey, {2500, 2400, 2300, 3300, 3200, 3100}},
        {"ANNA", "A", RunEnd::kWaitingForKey, {1700, 1600, 1500, 4100, 4000, 3900}},
        {"ANNA", "x", RunEnd::kWaitingForKey, {}},
        {"ANNA", repeated("a", 9), RunEnd::kWaitingForKey, nine_a},
        // A small letter in the name never grows; Esc and Enter end at once.
        {"Anna", "n N a A", RunEnd::kWaitingForKey, {1700, 1600, 1500, 1700, 1600, 1500}},
        {"ANNA", "Esc", std::nullopt, {}},
        {"ANNA", "n Enter", std::nullopt, {2500, 2400, 2300, 3300, 3200, 3100}},
        // An extended key is two keys: 0, then its scan code (Up: 72, 'H').
        {"HI", "Up", RunEnd::kWaitingForKey, {1700, 1600, 1500}},
        // A long name's places: 64 apart from 64, and 0 from the tenth letter.
        {"ABCDEFGHIJKL", "b", RunEnd::kWaitingForKey, {1780, 1680, 1580}},
        {"ABCDEFGHIJKL", "i", RunEnd::kWaitingForKey, {6260, 6160, 6060}},
        {"ABCDEFGHIJKL", "k", RunEnd::kWaitingForKey, {500, 400, 300}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.keys);
        NameRig n(c.name, keys_at_idle(c.keys));
        EXPECT_EQ(n.run(), c.end);
        EXPECT_EQ(sounded_hz(tones_since(n.rig.host().tones(), 0)), c.hz);
    }
}

TEST(NamePicture, WithoutANameNothingIsClearedDrawnOrPlayed) {
    NameRig n("", "");
    n.rig.run([] { show_big_key(319, 239, 'V'); });
    const auto before = n.rig.machine.screen;
    const std::int64_t start_ns = n.rig.machine.clock_ns();
    EXPECT_EQ(n.rig.run(name_picture), std::nullopt);
    EXPECT_EQ(n.rig.machine.screen.pixels, before.pixels) << "the large V stays";
    EXPECT_EQ(n.rig.machine.screen.palette, before.palette);
    EXPECT_TRUE(tones_since(n.rig.host().tones(), start_ns).empty());
}

TEST(NamePicture, EveryCopyOfALetterGrowsOneStepAboutItsPlace) {
    NameRig n("ANNA", keys_at_idle("n"));
    n.run();
    const auto big = text_pixels(200, 239, 3, "N");
    const auto small = text_pixels(200, 239, 2, "N");
    ASSERT_FALSE(big.empty());
    for (const int dx : {0, 80}) {  // the N's at x 200 and 280
        SCOPED_TRACE(dx);
        const std::uint8_t colour = n.rig.pixel(big[0].first + dx, big[0].second);
        EXPECT_FALSE(shows_background(n.rig, big[0].first + dx, big[0].second));
        for (const auto& [x, y] : big) EXPECT_EQ(n.rig.pixel(x + dx, y), colour) << x << "," << y;
        // The size-2 letter was painted out where the size-3 one does not reach.
        for (const auto& [x, y] : small) {
            if (std::find(big.begin(), big.end(), std::make_pair(x, y)) == big.end()) {
                EXPECT_TRUE(shows_background(n.rig, x + dx, y)) << x << "," << y;
            }
        }
    }
    // The A's are still at size 2 on their places 120 and 360.
    for (const int x : {120, 360}) {
        const auto a = text_pixels(static_cast<std::int16_t>(x), 239, 2, "A");
        for (const auto& [px, py] : a) EXPECT_FALSE(shows_background(n.rig, px, py));
    }
}

TEST(NamePicture, ALongNamesLettersFromTheTenthAreNotDrawn) {
    NameRig n("ABCDEFGHIJKL", "");
    n.run();
    for (int y = 200; y < 280; ++y) {
        for (int x = 0; x < 20; ++x) EXPECT_TRUE(shows_background(n.rig, x, y)) << x << "," << y;
    }
    // The first and the ninth letters at 64 and 576.
    for (const auto& [x, letter] : {std::pair<std::int16_t, const char*>{64, "A"}, {576, "I"}}) {
        for (const auto& [px, py] : text_pixels(x, 239, 2, letter)) {
            EXPECT_FALSE(shows_background(n.rig, px, py)) << letter;
        }
    }
}

// The butterfly's image is 57 x 57 pixels; what it draws starts 5 pixels
// in from its top-left corner (the wings' tips at x 100, y 50 of the box
// from 95, 45) and ends at x 150, y 75.
constexpr int kWingsOffset = 5;

TEST(ButterflyFlight, TheTuneThenHopsThatStayOnTheScreen) {
    // A one-letter name: eight A's bring it to full size.
    const std::string script = "idle\nkey v\n" + keys_at_idle(repeated("a", 8));
    ReplayOptions options;
    options.config = names("A", "");
    options.until_ms = 40'000;
    const ReplayResult plain = replay(script, options);
    ASSERT_EQ(plain.how, RunEnd::kTimeLimit);
    // The fanfare with argument 3: 400 Hz for 60 ms ... 800 Hz for 240 ms.
    std::int64_t tune_end_ms = 0;
    for (std::size_t i = 0; i + 5 < plain.tones.size(); ++i) {
        if (plain.tones[i].freq_hz == 400 && plain.tones[i + 5].freq_hz == 800) {
            tune_end_ms = (plain.tones[i].at_ns + 540 * kMs) / kMs;
        }
    }
    ASSERT_GT(tune_end_ms, 0) << "the fanfare plays";
    EXPECT_EQ(plain.tones.back().freq_hz, 0) << "the flight is silent";

    // The screen beneath, during the tune's last note; then the hops, seen
    // every 210 ms for 30 s.
    const std::int64_t beneath_ms = tune_end_ms - 100;
    options.snapshot_ms.push_back(beneath_ms);
    for (std::int64_t ms = tune_end_ms + 100; ms < tune_end_ms + 30'000; ms += 210) {
        options.snapshot_ms.push_back(ms);
    }
    const ReplayResult seen = replay(script, options);
    const Screen& beneath = seen.screen_at(beneath_ms);
    int shown = 0;
    std::set<std::pair<int, int>> corners;
    std::size_t drawn_pixels = 0;
    for (const std::int64_t ms : options.snapshot_ms) {
        if (ms == beneath_ms) continue;
        const Screen& s = seen.screen_at(ms);
        // What differs from the screen beneath is the butterfly, where it is.
        int min_x = kScreenWidth, min_y = kScreenHeight, max_x = -1, max_y = -1;
        std::size_t pixels = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (s.at(x, y) == beneath.at(x, y)) continue;
                min_x = std::min(min_x, x);
                min_y = std::min(min_y, y);
                max_x = std::max(max_x, x);
                max_y = std::max(max_y, y);
                ++pixels;
            }
        }
        if (max_x < 0) continue;  // between two puts
        ++shown;
        const int corner_x = min_x - kWingsOffset;
        const int corner_y = min_y - kWingsOffset;
        corners.insert({corner_x, corner_y});
        EXPECT_GE(corner_x, 0) << ms;
        EXPECT_LE(corner_x, 583) << ms;
        EXPECT_GE(corner_y, 0) << ms;
        EXPECT_LE(corner_y, 423) << ms;
        EXPECT_EQ(max_x - min_x, 50) << ms;
        EXPECT_EQ(max_y - min_y, 25) << ms;
        if (drawn_pixels == 0) drawn_pixels = pixels;
        EXPECT_EQ(pixels, drawn_pixels) << "never cut off, at " << ms;
    }
    EXPECT_GT(shown, 100);
    EXPECT_GT(corners.size(), 50u) << "it moves";
    EXPECT_TRUE(corners.count({319, 239}) == 1) << "the first hop shows in the middle";
}

}  // namespace
}  // namespace pobo::test
