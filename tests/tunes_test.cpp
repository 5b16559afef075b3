// The chirp, the melody and the digit tunes, read back from the tone log.
#include "harness.h"
#include "platform/runtime.h"

namespace pobo::test {
namespace {

// One tune with the two figures its run is held to: machine time taken by the whole call, trailing
// rests included, and the frequency asked for first.
struct TuneCase {
    const char* name;
    std::function<void()> play;
    std::int64_t total_ms;
    int first_hz;
};

TEST(Tunes, LengthsFirstNotesAndSilenceAfter) {
    const std::vector<TuneCase> cases = {
        {"2 falling glide", [] { tune_falling_glide(5); }, 2025, 1700},
        {"3 rising glide", [] { tune_rising_glide(5); }, 800, 300},
        {"4 fanfare", [] { tune_fanfare(5); }, 1000, 400},
        {"5 falling chords", [] { tune_falling_chords(); }, 910, 4000},
        {"6 falling whistle", [] { tune_falling_whistle(5); }, 5885, 12000},
        {"7 chirps", [] { tune_chirps(3, 1); }, 840, 1000},
        {"8 twitter", [] { tune_twitter(9); }, 1260, 5700},
        {"9 rising steps", [] { tune_rising_steps(4); }, 1200, 500},
        {"Z melody", [] { play_melody(45); }, 9705, 1200},
        {"logo melody", [] { play_melody(10); }, 2172, 1200},
    };
    // A new Rig per case keeps the clock, the tone log and the speaker state of one tune out of
    // the next.
    for (const TuneCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const std::int64_t start_ns = rig.machine.clock_ns();
        rig.run(c.play);
        EXPECT_EQ(rig.machine.clock_ns() - start_ns, c.total_ms * kMs);
        const auto tones = tones_since(rig.host().tones(), start_ns);
        // front() and back() below need a non-empty log; a failure here leaves the whole test, so
        // the later cases do not run.
        ASSERT_GE(tones.size(), 2u);
        EXPECT_EQ(tones.front(), (Tone{0, c.first_hz}));
        // Silence is checked twice, as the last entry in the log and as the state the speaker is
        // left in.
        EXPECT_EQ(tones.back().hz, 0);
        EXPECT_EQ(rig.machine.speaker.divisor, 0);
    }
}

TEST(Tunes, MelodyFirstTenNotes) {
    Rig rig;
    const std::int64_t start_ns = rig.machine.clock_ns();
    rig.run([] { play_melody(10); });
    // 1200/216, 1200/216, 945/216, 1335/228, 1200/204, 945/216, 720/216,
    // 720/216, 615/216, 720/228: repeated notes make no change in the log.
    const std::vector<Tone> expected = {{0, 1200},    {432, 945},  {648, 1335}, {876, 1200},
                                        {1080, 945},  {1296, 720}, {1728, 615}, {1944, 720},
                                        {2172, 0}};
    // Entry times are running sums in ms: the two 1200 Hz notes last 2 * 216, so 945 Hz starts at
    // 432, and the ten lengths add up to 2172.
    EXPECT_EQ(tones_since(rig.host().tones(), start_ns), expected);
}

// The argument scales the unit by 20 ms: 3 gives 60 ms here, and 5 gives 100 ms in the table
// above. The tune is ten units long, hence 600 and 1000 ms.
TEST(Tunes, FanfareWithThreePlaysSixtyMsUnits) {
    Rig rig;
    const std::int64_t start_ns = rig.machine.clock_ns();
    rig.run([] { tune_fanfare(3); });
    const std::vector<Tone> expected = {{0, 400},   {60, 548},  {120, 692}, {180, 800},
                                        {300, 692}, {360, 800}, {600, 0}};
    EXPECT_EQ(tones_since(rig.host().tones(), start_ns), expected);
}

TEST(Tunes, ThreeTonesWithASilentFirstTone) {
    Rig rig;
    const std::int64_t start_ns = rig.machine.clock_ns();
    rig.run([] { three_tones(0, 100, 500, 60, 600, 30); });
    // 0 Hz changes nothing: 100 ms silent, its 33 ms rest, then the second tone.
    const std::vector<Tone> expected = {{133, 500}, {193, 0}, {213, 600}, {243, 0}};
    EXPECT_EQ(tones_since(rig.host().tones(), start_ns), expected);
    // The rest after a tone is a third of its length, in whole ms: 100 + 33, 60 + 20, 30 + 10,
    // together 253.
    EXPECT_EQ(rig.machine.clock_ns() - start_ns, 253 * kMs);
}

TEST(Tunes, ChirpsWithoutPauseEndAtOnce) {
    Rig rig;
    const std::int64_t start_ns = rig.machine.clock_ns();
    rig.run([] { tune_chirps(1, 0); });
    EXPECT_EQ(rig.machine.clock_ns() - start_ns, 30 * kMs);
}

// 1193181 / 18 is 66287, too large for a 16-bit divisor, while 19 Hz gives 62799, which fits.
TEST(Tunes, RequestsOf18HzOrLessChangeNothing) {
    Rig rig;
    rig.run([] {
        sound(440);
        sound(18);
        sound(1);
        sound(-5);
    });
    EXPECT_EQ(rig.machine.speaker.freq_hz, 440);
    // The same Rig goes on, now silent: a request this low must not start a tone either.
    rig.run([] {
        nosound();
        sound(9);
    });
    EXPECT_EQ(rig.machine.speaker.divisor, 0);
}

// The division drops the fraction: 1193181 / 440 is 2711.8 and gives 2711. 32767 is the largest
// request an int16 holds.
TEST(Tunes, TimerDivisorOfARequest) {
    const std::vector<std::pair<std::int16_t, std::uint16_t>> cases = {
        {19, 62799}, {440, 2711}, {1000, 1193}, {30000, 39}, {32767, 36}};
    for (const auto& [freq_hz, divisor] : cases) {
        Rig rig;
        // The init-capture copies the value because C++17 does not let a lambda capture a
        // structured binding by name.
        rig.run([f = freq_hz] { sound(f); });
        EXPECT_EQ(rig.machine.speaker.divisor, divisor) << freq_hz;
    }
}

}  // namespace
}  // namespace pobo::test
