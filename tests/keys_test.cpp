// Reading keys: the Ctrl-C exit, flushes, the wait for a new key, the
// pause and the minimum-run counter.
#include <algorithm>
#include <array>

#include "harness.h"
#include "platform/runtime.h"

namespace pobo::test {
namespace {

struct NewKeyCase {
    const char* name;
    // The key handled before, which wait_new_key compares new keys with.
    std::int8_t last;
    const char* script;  // keys arriving after the call has started
    // Letters come back in upper case, extended keys as their scan code, and bytes above 127 as
    // negative numbers.
    std::int8_t expected;
};

class WaitNewKey : public testing::TestWithParam<NewKeyCase> {};

TEST_P(WaitNewKey, ReturnsTheFirstDifferentKey) {
    const NewKeyCase& c = GetParam();
    // The keys arrive once the call waits, after its first flush.
    Rig rig(std::string("idle\n") + c.script);
    std::int8_t got = 0;
    // nullopt means the call returned by itself; had it dropped every key, the host would have
    // ended the run at the wait instead.
    EXPECT_EQ(rig.run([&] { got = wait_new_key(c.last); }), std::nullopt);
    EXPECT_EQ(got, c.expected);
}

// With 'a' as the last key, a and A are both dropped and b is returned as 'B'. Up has scan code
// 72, which is also the code of 'H', so after 'H' it is dropped and Left gives 75. Byte 225 is 225
// - 256 = -31 as a signed key, and no case folding touches it.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitNewKey,
    testing::Values(NewKeyCase{"SameLetterInBothCasesDropped", 'a', "key a A b", 'B'},
                    NewKeyCase{"UpAfterUpDropped", 72, "key Up Down", 80},
                    NewKeyCase{"EscAcceptedEvenAfterEsc", 27, "key Esc", 27},
                    NewKeyCase{"ScanCodeEqualToLetterCode", 'H', "key Up Left", 75},
                    NewKeyCase{"HighBytesAreNotLetters", 'a', "key byte 225", -31},
                    NewKeyCase{"DigitsComparedAsThey Are", '1', "key 1 2", '2'}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Test names may not contain spaces, so they are taken out of the case's name.
        n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
        return n;
    });

TEST(KeyFlushes, KeysTypedBeforeTheCallAreDropped) {
    // 'x' waits in the buffer before the call: the first flush drops it.
    Rig rig("key x\nidle\nkey y");
    std::int8_t got = 0;
    // The last key '-' matches neither x nor y, so only the flush can be what drops the x.
    rig.run([&] { got = wait_new_key('-'); });
    EXPECT_EQ(got, 'Y');
}

// If b or c were still in the buffer, the second call would return one of them instead of Esc. The
// d typed with Esc must remain.
TEST(KeyFlushes, KeysTypedWithTheAcceptedKeyAreDroppedButNotAfterEsc) {
    Rig rig("idle\nkey a b c\nidle\nkey Esc d");
    std::int8_t first = 0;
    std::int8_t second = 0;
    rig.run([&] {
        first = wait_new_key('-');
        second = wait_new_key('-');
    });
    EXPECT_EQ(first, 'A');
    EXPECT_EQ(second, 27);
    EXPECT_TRUE(rig.machine.keyboard.has_byte()) << "Esc returns without the last flush";
}

// With 0 the buffer is not touched, so the q is still there for the second call. It comes back in
// lower case: read_key_if does not fold letters as wait_new_key does.
TEST(ReadKeyIf, ZeroGivesSpaceAndLeavesTheKey) {
    Rig rig("key q");
    rig.machine.advance(1);
    std::int8_t got = 0;
    rig.run([&] { got = read_key_if(0); });
    EXPECT_EQ(got, ' ');
    EXPECT_EQ(rig.run([&] { got = read_key_if(1); }), std::nullopt);
    EXPECT_EQ(got, 'q');
}

TEST(KeyEndsRun, CountsDownBeforeAWaitingKeyCounts) {
    Rig rig("key k");
    // Moving the clock on lets the script's key arrive first; key_ends_run only looks for a key
    // and does not wait for one.
    rig.machine.advance(1);
    std::int16_t counter = 3;
    std::vector<bool> results;
    rig.run([&] {
        for (int i = 0; i < 4; ++i) results.push_back(key_ends_run(counter));
    });
    // The counter goes 3, 2, 1, 0 over the first three calls, which ignore the waiting key. The
    // fourth finds it at 0 and lets the key count.
    EXPECT_EQ(results, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(counter, 0);
}

TEST(KeyEndsRun, WithoutAKeyTheCounterStaysAtZero) {
    Rig rig("");
    std::int16_t counter = 0;
    // Starts as true so that the false below must come from the call.
    bool result = true;
    rig.run([&] { result = key_ends_run(counter); });
    EXPECT_FALSE(result);
    EXPECT_EQ(counter, 0);
}

TEST(PauseOrKey, WaitsAHundredStepsOf15Ms) {
    Rig rig("");
    const std::int64_t start_ms = rig.now_ms();
    rig.run(pause_or_key);
    // 100 waits of 15 ms, plus the keyboard tests between them.
    EXPECT_GE(rig.now_ms() - start_ms, 1500);
    // The 100 ms above the 1500 leave less than 1 ms a step for the keyboard tests.
    EXPECT_LT(rig.now_ms() - start_ms, 1600);
}

TEST(PauseOrKey, AKeyEndsItAndStaysWaiting) {
    Rig rig("at 500\nkey z");
    // The key must arrive during the pause; if setting up the rig had already passed 500 ms, the
    // test would prove nothing.
    ASSERT_LT(rig.now_ms(), 500);
    rig.run(pause_or_key);
    EXPECT_GE(rig.now_ms(), 500);
    EXPECT_LT(rig.now_ms(), 520) << "ends within a step of the key";
    EXPECT_TRUE(rig.machine.keyboard.has_byte());
}

struct CtrlCCase {
    const char* name;
    std::function<void()> reader;
};

// The figures a soak run checks: waits that find the buffer empty, and those
// of them with the speaker sounding. A key already typed is no wait.
TEST(KeyWaits, CountedWhenTheBufferIsEmptyWithTheSpeakerNoted) {
    Rig rig("key x\nidle\nkey y\nidle\nkey z");
    std::array<int, 3> got{};
    EXPECT_EQ(rig.run([&] {
        got[0] = getch();
        sound(440);
        got[1] = getch();
        nosound();
        got[2] = getch();
    }),
              std::nullopt);
    EXPECT_EQ(got, (std::array<int, 3>{'x', 'y', 'z'}));
    // The x was already typed, so only the waits for y and z count; of these, only the one for y
    // had the 440 Hz tone on.
    EXPECT_EQ(rig.machine.key_waits, 2u);
    EXPECT_EQ(rig.machine.key_waits_sounding, 1u);
}

TEST(CtrlC, EndsTheProgramFromEveryReader) {
    // Even flush_keys, which throws keys away, must notice a Ctrl-C among them.
    const std::vector<CtrlCCase> cases = {
        {"read_key", [] { read_key(); }},
        {"read_key_if", [] { read_key_if(1); }},
        {"wait_key", [] { wait_key(); }},
        {"wait_new_key", [] { wait_new_key('a'); }},
        {"flush_keys", [] { flush_keys(); }},
    };
    for (const CtrlCCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig("key Ctrl-C");
        rig.machine.advance(1);
        // The speaker is set sounding first, so that the divisor of 0 found afterwards shows the
        // exit silenced it.
        rig.machine.set_speaker(1000, 1193);
        EXPECT_EQ(rig.run(c.reader), RunEnd::kExit);
        EXPECT_EQ(rig.exit_status, 1);
        EXPECT_EQ(rig.machine.speaker.divisor, 0) << "speaker silent";
        EXPECT_EQ(rig.machine.screen.mode, ScreenMode::kText);
        EXPECT_FALSE(rig.machine.graphics_on);
    }
}

// The Rig constructor has already called start_graphics, so the test only reads the state it left.
// The screen limits are the last valid coordinates, one less than 640 and 480.
TEST(StartGraphics, SetsTheScreenSizeColoursAndSeed) {
    Rig rig("");
    EXPECT_EQ(screen_max_x, 639);
    EXPECT_EQ(screen_max_y, 479);
    EXPECT_EQ(max_colour, 15);
    EXPECT_EQ(rig.machine.gfx.colour, 63);
    EXPECT_EQ(rig.machine.gfx.background, 1);
    EXPECT_EQ(rig.machine.screen.palette[0], 1) << "colour 0 shows blue";
}

}  // namespace
}  // namespace pobo::test
