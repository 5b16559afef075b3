// The period pace of the loops that have no delay of their own: each is
// timed in virtual time on the headless host and must last as long as it
// did on a 386 with an ISA VGA card, within the range a child can follow.
//
// Whole procedures (the star sky, a twinkle pass, cleardevice) are timed
// directly. Steps buried inside a picture's loop (a leg of the ant, the
// wheel frames, a ring burst, a rainbow arc, the bell's pause) are timed
// without touching the pictures: a watching host records when each
// keyboard test happens, and those loops test the keyboard once a step.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "activities/activities.h"
#include "activities/rocket.h"
#include "activities/stars.h"
#include "harness.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo::test {
namespace {

double ms_of(std::int64_t ns) {
    return static_cast<double>(ns) / kMs;
}

// The range a step must last, in ms, and prints the figure for the record.
void expect_between(const char* what, double ms, double low_ms, double high_ms) {
    std::printf("[  pace    ] %-40s %9.3f ms  (%g-%g)\n", what, ms, low_ms, high_ms);
    EXPECT_GE(ms, low_ms) << what;
    EXPECT_LE(ms, high_ms) << what;
}

// One keyboard test as the host saw it: when it began (the clock at the
// machine's step before it), when its cost was paid, and the drawing
// colour then.
struct KeyTest {
    std::int64_t begun_ns = 0;
    std::int64_t done_ns = 0;
    std::int16_t colour = 0;
};

// The headless host, asked by the machine after every step of its clock
// instead of only when a key or the time limit is due. It notes every
// keyboard test (the machine counts them); the program runs unchanged.
class WatchingHost : public HeadlessHost {
public:
    WatchingHost(Machine& machine, const std::string& script, std::int64_t until_ms)
        : HeadlessHost(machine, parse_script(script), until_ms * kMs, {}), machine_(machine) {}

    std::int64_t wait_until_ns(std::int64_t t_ns) override {
        HeadlessHost::wait_until_ns(t_ns);
        if (machine_.keyboard_tests != tests_seen_) {
            tests_seen_ = machine_.keyboard_tests;
            key_tests.push_back({previous_step_ns_, t_ns, machine_.gfx.colour});
        }
        previous_step_ns_ = t_ns;
        return t_ns + 1;  // the machine's next step, however small
    }

    std::vector<KeyTest> key_tests;

private:
    Machine& machine_;
    std::uint64_t tests_seen_ = 0;
    std::int64_t previous_step_ns_ = 0;
};

// Rig's machine as after start-up, on a watching host; the run ends at
// until_ms at the latest.
class WatchingRig {
public:
    WatchingRig(const std::string& script, std::int64_t until_ms)
        : host(machine, script, until_ms), scope_(machine) {
        machine.attach(&host);
        reset_program_globals("", "");
        start_graphics();
        build_note_table();
        host.key_tests.clear();  // start-up's own tests are not ours
    }

    void run(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const RunEnded&) {
        }
    }

    // Times between consecutive keyboard tests, from the first test on.
    std::vector<std::int64_t> intervals_ns() const {
        std::vector<std::int64_t> out;
        for (std::size_t i = 1; i < host.key_tests.size(); ++i) {
            out.push_back(host.key_tests[i].done_ns - host.key_tests[i - 1].done_ns);
        }
        return out;
    }

    Machine machine;
    WatchingHost host;

private:
    MachineScope scope_;
};

// Whole procedures, on the machine as after start-up.
TEST(Pacing, WholeProceduresTakeThePeriodTime) {
    struct Case {
        const char* what;
        std::function<void()> before;  // not timed
        std::function<void()> timed;
        double low_ms;
        double high_ms;
    };
    const std::vector<Case> cases = {
        {"star sky (star_field)", [] {}, star_field, 50, 150},
        {"one twinkle pass", star_field, twinkle_pass, 80, 200},
        {"cleardevice", [] {}, cleardevice, 20, 50},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.run(c.before);
        const std::int64_t start_ns = rig.machine.clock_ns();
        EXPECT_EQ(rig.run(c.timed), std::nullopt) << c.what;
        expect_between(c.what, ms_of(rig.machine.clock_ns() - start_ns), c.low_ms, c.high_ms);
    }
}

// The ant tests the keyboard after every leg: between two tests lie the
// leg's 21 arrows at size 2 and its two random draws. The arrows' glyphs
// differ in set bits, so every direction is timed; the drawing colour at
// the test tells the direction. Legs followed by the step sound (three
// 50 ms tones) are left out.
TEST(Pacing, OneLegOfTheAntInEveryDirection) {
    struct Direction {
        const char* what;
        std::int16_t colour;
    };
    const std::vector<Direction> directions = {{"ant leg right '>'", 1},
                                               {"ant leg down 'v'", 4},
                                               {"ant leg left '<'", 2},
                                               {"ant leg up '^'", 62}};
    WatchingRig rig("", 5'000);
    srand(7);  // a walk that stays on the screen for a few seconds
    rig.run(ant_activity);
    const auto& tests = rig.host.key_tests;
    const auto& tones = rig.host.tones();
    for (const Direction& d : directions) {
        std::vector<std::int64_t> legs_ns;
        for (std::size_t i = 1; i < tests.size(); ++i) {
            const std::int64_t from_ns = tests[i - 1].done_ns;
            const std::int64_t to_ns = tests[i].done_ns;
            bool sounded = false;
            for (const ToneChange& t : tones) sounded |= t.at_ns > from_ns && t.at_ns <= to_ns;
            if (tests[i].colour == d.colour && !sounded) legs_ns.push_back(to_ns - from_ns);
        }
        ASSERT_GE(legs_ns.size(), 2u) << d.what;
        expect_between(d.what, ms_of(*std::max_element(legs_ns.begin(), legs_ns.end())), 20, 45);
        EXPECT_GE(ms_of(*std::min_element(legs_ns.begin(), legs_ns.end())), 20) << d.what;
    }
}

// The wheel loops test the keyboard once a frame, so a cycle of n frames
// lies between a test and the n-th test after it. The run is cut by the
// time limit while the wheels still turn.
TEST(Pacing, OneWheelCycleOfTheCarAndOfTheBicycle) {
    struct Case {
        const char* what;
        std::string build_keys;  // what builds the picture up to its wheels
        void (*picture)();
        std::size_t frames;
        double low_ms;
        double high_ms;
    };
    std::string bicycle_keys;
    for (int i = 0; i < 8; ++i) bicycle_keys += "idle\nkey x\n";  // each step flushes, then waits
    const std::vector<Case> cases = {
        {"car, 81 wheel frames", "idle\nkey a\ntype bcde", car_picture, 81, 120, 300},
        {"bicycle, 82 wheel frames", bicycle_keys, bicycle_picture, 82, 25, 80},
    };
    for (const Case& c : cases) {
        WatchingRig rig(c.build_keys, 3'000);
        rig.run(c.picture);
        const auto& tests = rig.host.key_tests;
        // Well over the minimum run of frames, so the last tests are all the loop's.
        ASSERT_GT(tests.size(), 2 * c.frames) << c.what;
        const std::int64_t cycle_ns =
            tests.back().done_ns - tests[tests.size() - 1 - c.frames].done_ns;
        expect_between(c.what, ms_of(cycle_ns), c.low_ms, c.high_ms);
    }
}

// K tests the keyboard before bursts 2 to 5 and plays its signal after
// each test: three 50 ms tones, each followed by a 16 ms rest.
TEST(Pacing, OneBurstOfRingsOfK) {
    constexpr std::int64_t kSignalNs = 3 * (50 + 16) * kMs;
    WatchingRig rig("", 60'000);
    rig.run(ring_bursts);
    std::vector<std::int64_t> ends_ns;
    for (const KeyTest& t : rig.host.key_tests) ends_ns.push_back(t.done_ns);
    ends_ns.push_back(rig.machine.clock_ns());  // the last burst ends the procedure
    ASSERT_EQ(ends_ns.size(), 5u) << "four tests, then the end";
    for (std::size_t i = 1; i < ends_ns.size(); ++i) {
        const std::string what = "K burst " + std::to_string(i + 1) + " (81 rings)";
        expect_between(what.c_str(), ms_of(ends_ns[i] - ends_ns[i - 1] - kSignalNs), 130, 400);
    }
}

// The rainbow tests the keyboard before every arc. The ship needs thirteen
// keys before its rainbow: one after the sea, twelve for hull, cabin,
// portholes and window (typed ahead, since those steps do not flush).
TEST(Pacing, OneRainbowArcOfTheShip) {
    WatchingRig rig("idle\nkey a\ntype bcdefghijklm", 3'000);
    rig.run(ship_picture);
    const std::vector<std::int64_t> arcs_ns = rig.intervals_ns();
    ASSERT_GT(arcs_ns.size(), 20u);
    // The last twenty are all the rainbow's; the radius varies by 15 pixels.
    const std::vector<std::int64_t> last(arcs_ns.end() - 20, arcs_ns.end());
    const double shortest_ms = ms_of(*std::min_element(last.begin(), last.end()));
    const double longest_ms = ms_of(*std::max_element(last.begin(), last.end()));
    expect_between("rainbow arc, shortest", shortest_ms, 2, 15);
    expect_between("rainbow arc, longest", longest_ms, 2, 15);
}

// Between two bursts of the bell the keyboard is tested 2499 times back to
// back, then once more before the next pulse.
TEST(Pacing, TheBellsPauseOfKeyboardTests) {
    WatchingRig rig("", 4'000);
    rig.run(telephone_ring);
    const auto& tests = rig.host.key_tests;
    // The pause starts with the test before the first one that follows
    // another directly.
    std::size_t first = 1;
    while (first < tests.size() && tests[first].begun_ns != tests[first - 1].done_ns) ++first;
    ASSERT_LT(first, tests.size());
    --first;
    std::size_t last = first;
    while (last + 1 < tests.size() && tests[last + 1].begun_ns == tests[last].done_ns) ++last;
    ASSERT_EQ(last - first + 1, 2500u) << "2499 tests and the next pulse's";
    const std::int64_t pause_ns = tests[first + 2498].done_ns - tests[first].begun_ns;
    expect_between("bell's pause (2499 keyboard tests)", ms_of(pause_ns), 700, 1500);
}

// The costs add only between the program's own waits: a delay of n ms
// moves the clock on by exactly n ms, whatever was drawn before it. The
// period run-time took the count as unsigned.
TEST(Pacing, DelayStaysExact) {
    struct Case {
        std::int16_t delay_ms;
        std::int64_t expected_ms;
    };
    const std::vector<Case> cases = {{0, 0}, {1, 1}, {15, 15}, {70, 70}, {1000, 1000}, {-1, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay_ms);
        Rig rig;
        rig.run(star_field);
        const std::int64_t start_ns = rig.machine.clock_ns();
        rig.run([&] { delay(c.delay_ms); });
        EXPECT_EQ(rig.machine.clock_ns() - start_ns, c.expected_ms * kMs);
    }
}

}  // namespace
}  // namespace pobo::test
