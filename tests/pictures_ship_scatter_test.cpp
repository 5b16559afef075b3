// The ship with its rainbow and sweeps (X), the jumping figure (Y), the
// scattered shapes (0) and the polygons (1), through the headless host.
#include <algorithm>

#include "common/colours.h"
#include "common/draw_helpers.h"
#include "harness.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo::test {
namespace {

std::size_t sounded(const std::vector<ToneChange>& tones) {
    return static_cast<std::size_t>(std::count_if(
        tones.begin(), tones.end(), [](const ToneChange& t) { return t.freq_hz != 0; }));
}

// ---------------------------------------------------------------- X

// The sky is colour 0 shown as light blue (9). The key after the cabin
// brings the band, the mast and the first porthole; then one key after
// each porthole and one more before the window.
const std::vector<PartProbe> kShipProbes = {
    {"sea", 300, 400, 1, 0},
    {"hull", 300, 300, 2, 1},
    {"cabin", 300, 195, 14, 2},
    {"gunwale band", 300, 250, 15, 3},
    {"mast", 182, 110, 15, 3},
    {"first porthole", 200, 210, 9, 3},
    {"fifth porthole", 280, 210, 9, 7},
    {"last porthole", 360, 210, 9, 11},
    {"wheelhouse window", 190, 165, 9, 13},
};

TEST(ShipPicture, ThirteenKeysBuildTheShipPieceByPiece) {
    for (const int keys : {0, 1, 2, 3, 6, 7, 11, 12, 13}) {
        SCOPED_TRACE(keys);
        // Every wait takes any key, Esc included.
        Rig rig(keys_at_idle(repeated(keys % 2 == 0 ? "Esc" : "x", keys)), names("", ""),
                20'000 * kMs);
        EXPECT_EQ(rig.run(ship_picture), keys < 13 ? RunEnd::kWaitingForKey : RunEnd::kTimeLimit)
            << "the rainbow runs on until a key waits";
        EXPECT_EQ(rig.machine.screen.palette[0], 9) << "a light blue sky";
        EXPECT_EQ(rig.pixel(20, 150), 0);
        expect_parts_built(rig, kShipProbes, keys);
        // The rainbow: a band across the sky, 36 to 50 in the middle.
        bool arc_seen = false;
        for (int y = 30; y < 60; ++y) arc_seen = arc_seen || rig.pixel(320, y) != 0;
        EXPECT_EQ(arc_seen, keys == 13);
    }
}

TEST(ShipPicture, AKeyAlreadyWaitingEndsTheRainbowAfterTenArcsUnread) {
    Rig rig(keys_at_idle(repeated("k", 12)) + "idle\nkey k z");
    std::uint32_t seed_at_rainbow = 0;
    std::int16_t after = 0;
    EXPECT_EQ(rig.run([&] {
        seed_at_rainbow = rig.machine.rand_seed;  // no numbers are drawn before the rainbow
        ship_picture();
        after = rand();
    }),
              std::nullopt);
    EXPECT_TRUE(rig.machine.keyboard.has_byte()) << "the key that ends it is left waiting";
    // The rainbow draws its first colour, then one radius for each arc.
    std::int16_t expected = 0;
    rig.run([&] {
        srand(seed_at_rainbow);
        random_colour();
        for (int arc = 0; arc < 10; ++arc) rand();
        expected = rand();
    });
    EXPECT_EQ(after, expected) << "exactly ten arcs";
}

TEST(RisingSweeps, TenSweepsOfElevenStepsEachFaster) {
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        Rig rig;
        std::int64_t start_ns = 0;
        rig.run([&] {
            srand(seed);
            start_ns = rig.machine.clock_ns();
            rising_sweeps();
        });
        const std::int64_t total_ns = rig.machine.clock_ns() - start_ns;
        const auto& log = rig.host().tones();
        ASSERT_GE(log.size(), 2u);
        // The second step of the first sweep is 500 Hz + a, lasting 50 + b ms.
        const int lift_hz = log[0].freq_hz < 500 ? log[1].freq_hz - 500 : log[0].freq_hz - 500;
        ASSERT_GE(lift_hz, 0);
        ASSERT_LT(lift_hz, 100);
        // 11 steps of n + b ms for n = 50, 45, ..., 5: 11 (275 + 10 b) ms.
        const std::int64_t extra_ms = (total_ns / kMs / 11 - 275) / 10;
        ASSERT_GE(extra_ms, 0);
        ASSERT_LT(extra_ms, 10);
        EXPECT_GE(total_ns, 11 * (275 + 10 * extra_ms) * kMs);
        EXPECT_LT(total_ns, (11 * (275 + 10 * extra_ms) + 1) * kMs) << "no rests between steps";
        std::vector<std::pair<int, std::int64_t>> expected;  // Hz, at ms
        std::int64_t at_ms = 0;
        for (int n = 50; n >= 5; n -= 5) {
            for (int f = 0; f <= 5000; f += 500) {
                // A request of 18 Hz or less changes nothing.
                if (f + lift_hz > 18) expected.emplace_back(f + lift_hz, at_ms);
                at_ms += n + extra_ms;
            }
        }
        expected.emplace_back(0, at_ms);
        std::vector<std::pair<int, std::int64_t>> got;
        for (const ToneChange& c : log) got.emplace_back(c.freq_hz, (c.at_ns - start_ns) / kMs);
        EXPECT_EQ(got, expected);
    }
}

// ---------------------------------------------------------------- Y

// Points only one pose draws: the left arm out, and the left arm raised.
bool arms_out(const Rig& rig) {
    return !shows_background(rig, 230, 180);
}
bool arms_up(const Rig& rig) {
    return !shows_background(rig, 242, 141);
}

struct FigureCase {
    const char* keys;  // after head, eyes and nose
    std::optional<RunEnd> end;
    int pose;    // 0: none yet, 1: arms out, 2: arms up
    int chirps;  // each pose change ends on 350 Hz
};

TEST(JumpingFigure, PosesChangeWithKeysUntilEscOrEnter) {
    const std::vector<FigureCase> cases = {
        {"a", RunEnd::kWaitingForKey, 1, 1},
        // In pose 1 any key, the same one too, jumps to pose 2.
        {"a a", RunEnd::kWaitingForKey, 2, 2},
        // In pose 2 only a different key jumps back; case does not count.
        {"a a a A", RunEnd::kWaitingForKey, 2, 2},
        {"a a b", RunEnd::kWaitingForKey, 1, 3},
        {"a a b c d", RunEnd::kWaitingForKey, 1, 5},
        {"a a b c", RunEnd::kWaitingForKey, 2, 4},
        // Esc or Enter typed for the body ends it before any arms or legs.
        {"Esc", std::nullopt, 0, 0},
        {"Enter", std::nullopt, 0, 0},
        {"a Esc", std::nullopt, 1, 1},
        {"a Enter", std::nullopt, 1, 1},
        {"a a Esc", std::nullopt, 2, 2},
        {"a a Enter", std::nullopt, 2, 2},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.keys);
        // Esc and Enter typed for the head, eyes and nose are just keys.
        Rig rig(keys_at_idle(std::string("Esc Enter Esc ") + c.keys));
        EXPECT_EQ(rig.run(after_big_key('Y', jumping_figure)), c.end);
        EXPECT_EQ(onsets(rig.host().tones(), 350), c.chirps);
        EXPECT_EQ(arms_out(rig), c.pose == 1);
        EXPECT_EQ(arms_up(rig), c.pose == 2);
        // Head, eyes, nose and body are always there.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {320, 60}, {305, 75}, {335, 85}, {320, 95}, {320, 150}, {320, 220}}) {
            EXPECT_FALSE(shows_background(rig, x, y)) << x << "," << y;
        }
    }
}

TEST(JumpingFigure, EachPoseIsWipedExactlyByTheNext) {
    // Pose 1 twice: first alone, then after a pose 2 that was painted out.
    Rig once(keys_at_idle("k k k a"));
    once.run(after_big_key('Y', jumping_figure));
    Rig thrice(keys_at_idle("k k k a a b"));
    thrice.run(after_big_key('Y', jumping_figure));
    int differing = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool a = shows_background(once, x, y);
            const bool b = shows_background(thrice, x, y);
            // Only the body where a raised arm or a leg crossed it may differ.
            if (a != b && !(x >= 316 && x <= 324 && y >= 140 && y <= 270)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

// ---------------------------------------------------------------- 0

// The scatter's tones: start, frequency, and the silence after each.
struct ShapeTone {
    std::int64_t on_ns;
    std::int64_t off_ns;
    std::int64_t next_ns;
    int hz;
};

std::vector<ShapeTone> shape_tones(const std::vector<ToneChange>& log, std::int64_t end_ns) {
    std::vector<ShapeTone> shapes;
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
        if (log[i].freq_hz == 0) continue;
        const std::int64_t next_ns = i + 2 < log.size() ? log[i + 2].at_ns : end_ns;
        shapes.push_back({log[i].at_ns, log[i + 1].at_ns, next_ns, log[i].freq_hz});
    }
    return shapes;
}

TEST(ScatterPicture, ElevenPassesOfElevenToFortyShapesWithTonesByPlace) {
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        Rig rig("", names("", ""), 1'000'000 * kMs);  // up to some 80 s
        EXPECT_EQ(rig.run([&] {
            show_big_key(319, 239, '0');
            srand(seed);
            scatter_picture();
        }),
                  std::nullopt);
        const auto shapes = shape_tones(rig.host().tones(), rig.machine.clock_ns());
        EXPECT_GE(shapes.size(), 121u);
        EXPECT_LE(shapes.size(), 440u);
        for (const ShapeTone& s : shapes) {
            // x + y + 50 Hz for (x + y) / 2 ms, then silence for (x + y) / 4 ms.
            const int sum = s.hz - 50;
            EXPECT_GE(sum, 0);
            EXPECT_LE(sum, 638 + 478);
            EXPECT_GE(s.off_ns - s.on_ns, sum / 2 * kMs);
            EXPECT_LT(s.off_ns - s.on_ns, (sum / 2 + 5) * kMs) << "the shape drawn meanwhile";
            EXPECT_GE(s.next_ns - s.off_ns, sum / 4 * kMs);
            EXPECT_LT(s.next_ns - s.off_ns, (sum / 4 + 2) * kMs) << "then the next shape's tone";
        }
        EXPECT_EQ(rig.machine.speaker.divisor, 0);
    }
}

TEST(ScatterPicture, FiveShapesAtLeastThenAWaitingKeyEndsItUnread) {
    std::vector<std::int64_t> starts_ms;
    {
        Rig rig("", names("", ""), 1'000'000 * kMs);
        EXPECT_EQ(rig.run(after_big_key('0', scatter_picture)), std::nullopt);
        for (const auto& s : shape_tones(rig.host().tones(), rig.machine.clock_ns())) {
            starts_ms.push_back(s.on_ns / kMs);
        }
        ASSERT_GE(starts_ms.size(), 121u);
    }
    struct Case {
        std::string script;
        std::size_t shapes;
    };
    const std::vector<Case> cases = {
        {"key a", 5},
        {"at " + std::to_string(starts_ms[2] + 1) + "\nkey a", 5},
        {"at " + std::to_string(starts_ms[7] + 1) + "\nkey a", 8},
        {"at " + std::to_string(starts_ms[60] + 1) + "\nkey a", 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(after_big_key('0', scatter_picture)), std::nullopt);
        EXPECT_EQ(sounded(rig.host().tones()), c.shapes);
        EXPECT_EQ(rig.machine.speaker.divisor, 0);
        EXPECT_TRUE(rig.machine.keyboard.has_byte());
    }
}

// ---------------------------------------------------------------- 1

struct PolygonCase {
    std::string script;
    std::optional<RunEnd> end;
    int polygons;
    bool key_left;
};

TEST(PolygonPicture, AKeyPerPolygonAndFromTheFourthAWaitingKeyEndsIt) {
    const std::vector<PolygonCase> cases = {
        {"", RunEnd::kWaitingForKey, 1, false},
        {keys_at_idle(repeated("k", 9)), RunEnd::kWaitingForKey, 10, false},
        {keys_at_idle(repeated("k", 10)), std::nullopt, 10, false},
        // Typed during the first three polygons' tones: the answer to the wait.
        {"key a", RunEnd::kWaitingForKey, 2, false},
        {keys_at_idle("k") + "wait 50\nkey a", RunEnd::kWaitingForKey, 3, false},
        {keys_at_idle("k k") + "wait 50\nkey a", RunEnd::kWaitingForKey, 4, false},
        // From the fourth polygon on: it ends the picture, unread.
        {keys_at_idle("k k k") + "wait 50\nkey a", std::nullopt, 4, true},
        {keys_at_idle("k k k k k") + "wait 50\nkey a", std::nullopt, 6, true},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.script);
        Rig rig(c.script);
        std::uint8_t background = 0;
        EXPECT_EQ(rig.run([&] {
            show_big_key(319, 239, '1');
            setlinestyle(0, 0, 1);
            background = rig.machine.screen.palette[0];
            polygon_picture();
        }),
                  c.end);
        EXPECT_EQ(onsets(rig.host().tones(), 350), c.polygons) << "three tones per polygon";
        EXPECT_EQ(rig.machine.keyboard.has_byte(), c.key_left);
        EXPECT_EQ(rig.machine.screen.palette[0], background) << "the background stays";
    }
}

TEST(PolygonPicture, CornersStayTenPixelsInsideAndTheLargeOneStays) {
    Rig rig(keys_at_idle(repeated("k", 10)));
    Screen big_key;
    rig.run([&] {
        show_big_key(319, 239, '1');
        setlinestyle(0, 0, 1);
        big_key = rig.machine.screen;
        polygon_picture();
    });
    // x 10 to 618, y 10 to 458: nothing is drawn outside.
    int changed_inside = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool inside = x >= 10 && x <= 618 && y >= 10 && y <= 458;
            const bool changed = rig.pixel(x, y) != big_key.at(x, y);
            if (!inside) {
                EXPECT_FALSE(changed) << x << "," << y;
            }
            if (inside && changed) ++changed_inside;
        }
    }
    EXPECT_GT(changed_inside, 0);
}

}  // namespace
}  // namespace pobo::test
