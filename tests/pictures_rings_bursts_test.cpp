// The shrinking rings (B), the chain of ellipses (E), the scattered stars
// (F), the ring bursts and arrow trails (K) and the random discs (L).
#include "common/colours.h"
#include "harness.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo::test {
namespace {

// Keys that each arrive only once the picture waits for them.
std::string fresh_keys(int count) {
    std::string script;
    for (int i = 0; i < count; ++i) script += "idle\nkey a\n";
    return script;
}

struct RingsCase {
    const char* name;
    std::string script;
    std::int64_t min_gap_ms;  // between one tone and the next
    std::int64_t max_gap_ms;
};

TEST(ShrinkingRings, TonesFallFrom229To29ThenTwoSecondsOfStillness) {
    std::string key_stream;  // a key every 20 ms for three seconds
    for (int i = 0; i < 150; ++i) key_stream += "key a\nwait 20\n";
    const std::vector<RingsCase> cases = {
        {"no key: every pause lasts 1.5 s and 100 key tests", "", 1540, 1580},
        {"a key every 20 ms: every pause ends at once", key_stream, 0, 60},
    };
    for (const RingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.script);
        const std::int64_t start_ns = rig.machine.clock_ns();
        EXPECT_EQ(rig.run(shrinking_rings), std::nullopt);
        const std::vector<Tone> tones = tones_since(rig.host().tones(), start_ns);
        // 229, 209, ..., 29 Hz; the last request, 9 Hz, changes nothing:
        // the 29 Hz tone runs on until the silence.
        std::vector<int> hz;
        for (const Tone& t : tones) hz.push_back(t.hz);
        EXPECT_EQ(hz, (std::vector<int>{229, 209, 189, 169, 149, 129, 109, 89, 69, 49, 29, 0}));
        ASSERT_EQ(tones.size(), 12u);
        // The first pause is silent; every tone lasts a circle and a pause.
        EXPECT_GE(tones[0].ms, c.min_gap_ms);
        EXPECT_LE(tones[0].ms, c.max_gap_ms);
        for (std::size_t i = 1; i < tones.size(); ++i) {
            EXPECT_GE(tones[i].ms - tones[i - 1].ms, c.min_gap_ms) << i;
            EXPECT_LE(tones[i].ms - tones[i - 1].ms, c.max_gap_ms) << i;
        }
        const std::int64_t silent_ns = rig.machine.clock_ns() - rig.host().tones().back().at_ns;
        EXPECT_EQ(silent_ns, 2000 * kMs) << "two seconds of stillness at the end";
    }
}

TEST(ShrinkingRings, TwelveCirclesTwentyPixelsApartInWhite) {
    Rig rig;
    rig.run(shrinking_rings);
    // Colour 63 shows as 15; the first circle reaches from y 0 to y 478.
    EXPECT_EQ(rig.pixel(319, 0), 15);
    EXPECT_EQ(rig.pixel(319, 478), 15);
    EXPECT_EQ(rig.pixel(319, 479), 0);
    for (int r = 239; r > 10; r -= 20) {
        EXPECT_EQ(rig.pixel(319 + r, 239), 15) << r;
        EXPECT_EQ(rig.pixel(319 - r, 239), 15) << r;
        EXPECT_EQ(rig.pixel(319 + r - 10, 239), 0) << "between the circles, " << r;
    }
    EXPECT_EQ(rig.pixel(319, 239), 0) << "no circle of radius below 19";
}

TEST(EllipseChain, FifteenEllipsesThenTheRisingGlide) {
    Rig rig;
    const std::int64_t start_ns = rig.machine.clock_ns();
    EXPECT_EQ(rig.run(ellipse_chain), std::nullopt);
    const int colour = rig.machine.gfx.colour & 15;
    ASSERT_NE(colour, 0);
    // Centres (100 + 30k, 120 + 20k): each ellipse's left and right ends.
    for (int k = 0; k < 15; ++k) {
        const int x = 100 + 30 * k;
        const int y = 120 + 20 * k;
        EXPECT_EQ(rig.pixel(x - 100, y), colour) << "ellipse " << k << " left end";
        EXPECT_EQ(rig.pixel(x + 100, y), colour) << "ellipse " << k << " right end";
    }
    EXPECT_EQ(rig.pixel(100, 70), colour) << "top of the first";
    EXPECT_EQ(rig.pixel(520, 450), colour) << "bottom of the last";
    EXPECT_EQ(rig.pixel(450, 420), 0) << "no sixteenth ellipse centred on (550, 420)";
    EXPECT_EQ(rig.pixel(100, 100), 0) << "none centred on (100, 100)";
    // Then the 3 key's tune: 300 to 1800 Hz, five times, 800 ms in all.
    const std::vector<Tone> tones = tones_since(rig.host().tones(), start_ns);
    ASSERT_EQ(tones.size(), 81u);
    EXPECT_EQ(tones.front().hz, 300);
    EXPECT_EQ(tones[15].hz, 1800);
    EXPECT_EQ(tones[16].hz, 300);
    EXPECT_EQ(tones.back().ms - tones.front().ms, 800);
    EXPECT_EQ(tones.back().hz, 0);
}

struct KeyCountCase {
    std::string script;
    std::optional<RunEnd> end;
    int accepted;  // keys the picture took
};

TEST(StarScatter, FifteenStarsEachNeedingAFreshKey) {
    const std::vector<KeyCountCase> cases = {
        {fresh_keys(15), std::nullopt, 15},
        {fresh_keys(14), RunEnd::kWaitingForKey, 14},
        {"idle\ntype abcdefghijklmno", RunEnd::kWaitingForKey, 1},
        {"type abc", RunEnd::kWaitingForKey, 0},
    };
    for (const KeyCountCase& c : cases) {
        SCOPED_TRACE(c.script);
        Rig rig(c.script);
        const std::int64_t start_ns = rig.machine.clock_ns();
        EXPECT_EQ(rig.run(star_scatter), c.end);
        // Each key answered by one 1000-1100-1200 Hz chirp.
        EXPECT_EQ(onsets(tones_since(rig.host().tones(), start_ns), 1000), c.accepted);
        // The stars take the colour in force (63 after the graphics start).
        int star_pixels = 0;
        for (const std::uint8_t p : rig.machine.screen.pixels) star_pixels += p == 15 ? 1 : 0;
        EXPECT_GT(star_pixels, 0);
    }
}

TEST(StarScatter, FollowsTheCaptionLeftWithEsc) {
    // F, Esc at the spelling boxes: fifteen stars still follow, then the
    // greeting (its solid blue fill at (5, 40)).
    for (const int keys : {14, 15}) {
        SCOPED_TRACE(keys);
        const ReplayResult r = replay("idle\nkey f\nidle\nkey Esc\n" + fresh_keys(keys) + "idle");
        EXPECT_EQ(r.how, RunEnd::kWaitingForKey);
        EXPECT_EQ(onsets(tones_since(r.tones, 0), 1000), keys);
        EXPECT_EQ(r.final_screen->at(5, 40) == 1, keys == 15);
    }
}

// When the bursts of an undisturbed K happen.
struct BurstTimes {
    std::int64_t start_ns;
    std::int64_t first_burst_ns;  // after the signal
    std::int64_t second_thud_ns;  // the 50 Hz before the second burst
    std::int64_t fifth_burst_ns;  // after its three 50 Hz thuds
    std::int64_t end_ns;          // ring_bursts returns
};

BurstTimes undisturbed_bursts() {
    Rig rig;
    BurstTimes t{};
    t.start_ns = rig.machine.clock_ns();
    rig.run(ring_bursts);
    t.end_ns = rig.machine.clock_ns();
    std::vector<std::int64_t> thuds;
    for (const ToneChange& c : rig.host().tones()) {
        if (c.freq_hz == 50) thuds.push_back(c.at_ns);
    }
    EXPECT_EQ(thuds.size(), 12u) << "three thuds before each of bursts 2 to 5";
    // The signal: 200 Hz 400 ms, 600 Hz 200 ms, 200 Hz 900 ms, each
    // followed by a rest of a third of its length.
    const std::vector<ToneChange>& log = rig.host().tones();
    EXPECT_EQ(log.at(4).freq_hz, 200);
    EXPECT_EQ(log.at(5).at_ns - log.at(4).at_ns, 900 * kMs);
    t.first_burst_ns = log.at(5).at_ns + 300 * kMs;
    t.second_thud_ns = thuds.at(0);
    t.fifth_burst_ns = thuds.at(9) + 3 * (50 + 16) * kMs;
    return t;
}

TEST(RingBursts, AKeyEndsBothHalvesAfterTheBurstUnderWay) {
    const BurstTimes t = undisturbed_bursts();
    struct Case {
        const char* name;
        std::int64_t key_ns;
        std::int64_t bursts_end_ns;
    };
    const std::vector<Case> cases = {
        {"during the signal", t.start_ns + 1000 * kMs, t.second_thud_ns},
        {"during the first burst", (t.first_burst_ns + t.second_thud_ns) / 2, t.second_thud_ns},
        {"during the fifth burst", (t.fifth_burst_ns + t.end_ns) / 2, t.end_ns},
    };
    ASSERT_LT(t.first_burst_ns + 50 * kMs, t.second_thud_ns) << "the first burst lasts a while";
    ASSERT_LT(t.fifth_burst_ns + 50 * kMs, t.end_ns) << "so does the fifth";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig("at " + std::to_string(c.key_ns / kMs) + "\nkey x");
        EXPECT_EQ(rig.run(ring_bursts), std::nullopt);
        // The burst under way ran to its end; the next test found the key.
        EXPECT_EQ(rig.machine.clock_ns(), c.bursts_end_ns);
        const std::int64_t trails_ns = rig.machine.clock_ns();
        EXPECT_EQ(rig.run(arrow_trails), std::nullopt);
        EXPECT_TRUE(tones_since(rig.host().tones(), trails_ns).empty()) << "no rumble";
        int arrow_pixels = 0;  // '>' is drawn in 63 (15); no burst colour is
        for (const std::uint8_t p : rig.machine.screen.pixels) arrow_pixels += p == 15 ? 1 : 0;
        EXPECT_EQ(arrow_pixels, 0);
        EXPECT_TRUE(rig.machine.keyboard.has_byte()) << "the key is left for the key loop";
    }
}

TEST(RingBursts, EveryBurstRunsThroughTheSameColours) {
    Rig rig;
    rig.run(ring_bursts);
    // Radius 5k in the (k+1)th colour after 0; the burst at (140, 440),
    // drawn last, shows whole along its upright radius down to y 479.
    std::vector<int> expected;
    std::int16_t c = 0;
    for (int k = 0; k < 81; ++k) {
        c = next_colour(c);
        expected.push_back(c & 15);
    }
    for (int r = 5; r <= 35; r += 5) EXPECT_EQ(rig.pixel(140, 440 + r), expected[r / 5]) << r;
}

TEST(ArrowTrails, TrailFourStopsBeforeVReaches480) {
    Rig rig;
    rig.run([] { settextjustify(1, 1); });  // as the large key letter leaves it
    const std::int64_t start_ns = rig.machine.clock_ns();
    EXPECT_EQ(rig.run(arrow_trails), std::nullopt) << "ends by itself without a key";
    const std::vector<Tone> tones = tones_since(rig.host().tones(), start_ns);
    // Forty rumbles for each of trails 1 to 3, thirty-nine for trail 4.
    EXPECT_EQ(onsets(tones, 20), 159);
    EXPECT_EQ(onsets(tones, 40), 159);
    // One step: 50 ms of silence (10 Hz changes nothing), a 16 ms rest,
    // 20 Hz for 50 ms, a rest, 40 Hz for 50 ms, a rest and 5 ms.
    ASSERT_GE(tones.size(), 5u);
    EXPECT_EQ(tones[0], (Tone{66, 20}));
    EXPECT_EQ(tones[1], (Tone{116, 0}));
    EXPECT_EQ(tones[2], (Tone{132, 40}));
    EXPECT_EQ(tones[3], (Tone{182, 0}));
    // The next step 203 ms on, and the few ms the '>' takes to draw.
    EXPECT_GE(tones[4].ms - tones[0].ms, 203);
    EXPECT_LE(tones[4].ms - tones[0].ms, 206);
    EXPECT_EQ(tones.back().hz, 0);
    // Only cells wholly on the screen are drawn: nothing in the first two
    // columns, the top eight rows or the bottom eight rows, nothing right
    // of trail 2's second character (centred on x 471).
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (rig.pixel(x, y) != 15) continue;
            (x >= 2 && x <= 486 && y >= 8 && y <= 471 ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST(RandomDiscs, FourteenDiscsEachNeedingAFreshKey) {
    const std::vector<KeyCountCase> cases = {
        {fresh_keys(14), std::nullopt, 14},
        {fresh_keys(13), RunEnd::kWaitingForKey, 13},
        {"idle\ntype abcdefghijklmn", RunEnd::kWaitingForKey, 1},
    };
    for (const KeyCountCase& c : cases) {
        SCOPED_TRACE(c.script);
        Rig rig(c.script);
        const std::int64_t start_ns = rig.machine.clock_ns();
        EXPECT_EQ(rig.run(random_discs), c.end);
        const std::vector<Tone> tones = tones_since(rig.host().tones(), start_ns);
        EXPECT_EQ(tones.size(), 6u * static_cast<std::size_t>(c.accepted))
            << "three 5 ms tones, each followed by a rest";
    }
}

TEST(RandomDiscs, TheChirpFollowsTheLastDiscsPlace) {
    Rig rig(fresh_keys(14));
    const std::int64_t start_ns = rig.machine.clock_ns();
    rig.run(random_discs);
    const std::vector<Tone> tones = tones_since(rig.host().tones(), start_ns);
    ASSERT_EQ(tones.size(), 84u);
    // The last chirp: 10x + 500, 10y + 400 and 10x + 300 Hz.
    const int f1 = tones[78].hz;
    const int f2 = tones[80].hz;
    const int f3 = tones[82].hz;
    EXPECT_EQ(f3, f1 - 200);
    const int x = (f1 - 500) / 10;
    const int y = (f2 - 400) / 10;
    ASSERT_TRUE(x >= 0 && x <= 638 && y >= 0 && y <= 478) << x << "," << y;
    // The last disc lies on top, in the colour still current.
    EXPECT_EQ(rig.pixel(x, y), rig.machine.gfx.colour & 15);
    EXPECT_EQ(tones[79].ms - tones[78].ms, 5);
}

}  // namespace
}  // namespace pobo::test
