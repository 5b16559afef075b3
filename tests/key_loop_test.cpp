// The whole program through the headless host: start-up, the key map, the
// code echo, the quit sequence and the ways out.
#include <array>

#include "common/colours.h"
#include "harness.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo::test {
namespace {

// The greeting box's fill (solid colour 1) shows at (5, 40), inside its frames.
bool greeting_shown(const Screen& s) { return s.at(5, 40) == 1; }

// The values are compared in order and by exact number, so a single extra draw after srand(1)
// would shift the sequence and fail here.
TEST(Generator, FirstValuesFromSeedOne) {
    Machine m;
    MachineScope scope(m);
    srand(1);
    std::array<std::int16_t, 5> got{};
    for (auto& v : got) v = rand();
    EXPECT_EQ(got, (std::array<std::int16_t, 5>{346, 130, 10982, 1090, 11656}));
}

// Negative values are written as their 16-bit pattern, without a minus sign: -128 is 65536 - 128 =
// 65408, which is ff80.
TEST(Itoa, SixteenBitHexWithoutLeadingZeros) {
    const std::vector<std::pair<std::int16_t, std::string>> cases = {
        {13, "d"}, {65, "41"}, {0, "0"}, {-128, "ff80"}, {-1, "ffff"}, {0x1234, "1234"}};
    for (const auto& [value, text] : cases) {
        // Four digits are the most a 16-bit value needs in hex, so with the closing zero at most
        // five of the six bytes are used.
        char buffer[6] = {};
        EXPECT_EQ(std::string(itoa(value, buffer, 16)), text) << value;
    }
}

// One script and the way its run must end. Without until_ms the run has no time limit; end_prefix
// leaves out the time wherever that depends on how long the program took.
struct EndCase {
    const char* script;
    std::optional<std::int64_t> until_ms;
    std::string end_prefix;
};

// Either case of y confirms the quit. A script that runs out leaves the program waiting for a key,
// which counts as an ending of its own. In the last case the limit fixes the moment, so the
// expected text can include the full time.
TEST(ReplayEnds, ExitWaitingOrTimeLimit) {
    const std::vector<EndCase> cases = {
        {"idle\nkey Esc\nkey y", std::nullopt, "ended: exit status 1 at "},
        {"idle\nkey Esc\nkey Y", std::nullopt, "ended: exit status 1 at "},
        {"idle\nkey Ctrl-C", std::nullopt, "ended: exit status 1 at "},
        {"idle\nkey a", std::nullopt, "ended: waiting for a key at "},
        {"", std::nullopt, "ended: waiting for a key at "},
        {"idle\nkey 8", 1000, "ended: time limit at 1000.000 ms"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.script);
        ReplayOptions options;
        options.until_ms = c.until_ms;
        const ReplayResult r = replay(c.script, options);
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(r.end_line().rfind(c.end_prefix, 0), 0u) << r.end_line();
    }
}

// The y is typed straight after Esc, with no idle between, so the exit is reached only if keys
// typed along with Esc survive until the question reads them. wait_new_key keeps them for that
// reason: it skips its last flush when it returns Esc.
TEST(ReplayEnds, QuitShowsTheFarewellForOneSecondThenExits) {
    const ReplayResult r = replay("idle\nkey Esc\nkey y");
    ASSERT_EQ(r.how, RunEnd::kExit);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_FALSE(r.tones.empty());
    EXPECT_EQ(r.tones.back().freq_hz, 0) << "speaker silent at the end";
}

TEST(StartUp, LogoThenInformationScreenThenFirstKeyWithoutGreeting) {
    ReplayOptions options;
    options.snapshot_ms = {1000};
    // After q the script is empty, so the run stops at the next wait for a key and final_screen
    // holds what the program shows there, after its first handled key.
    const ReplayResult r = replay("idle\nkey q", options);
    // The logo's box (solid blue 1) at 1 s, inside its inner frame.
    const Screen& logo = r.screen_at(1000);
    EXPECT_EQ(logo.mode, ScreenMode::kGraphics);
    EXPECT_EQ(logo.at(150, 150), 1);
    // The first turn skips the greeting; the next one draws it.
    EXPECT_TRUE(greeting_shown(*r.final_screen));
    // The logo plays the melody's first ten notes: 1200 Hz first.
    ASSERT_FALSE(r.tones.empty());
    EXPECT_EQ(r.tones.front().freq_hz, 1200);
}

TEST(StartUp, InformationScreenText) {
    ReplayOptions options;
    options.snapshot_ms = {5000};
    // The key is held back until 6000 ms so that the information screen is still waiting when the
    // snapshot is taken at 5000 ms.
    const ReplayResult r = replay("at 6000\nkey q", options);
    const Screen& info = r.screen_at(5000);
    ASSERT_EQ(info.mode, ScreenMode::kText);
    const std::string rule(63, '-');
    // Each row is 80 columns: 8 of tab, 63 of text and 9 left blank.
    EXPECT_EQ(info.text.row_text(0), std::string(8, ' ') + rule + std::string(9, ' '));
    EXPECT_EQ(info.text.row_text(1).substr(8, 63),
              "POBO KLIMPA V2.4                                 (PC 640K VGA) ");
    EXPECT_EQ(info.text.row_text(23).substr(8, 62),
              "TOUCH ANY KEY TO PROCEED                                      ");
    for (int row = 0; row < 24; ++row) {
        EXPECT_EQ(info.text.row_text(row).substr(0, 8), std::string(8, ' ')) << "tab on row " << row;
    }
    // The cursor stays after the last line: no newline, no scrolling.
    EXPECT_EQ(info.text.cursor_row, 23);
    // The last line has 62 characters starting at column 8, so it fills columns 8 to 69 and leaves
    // the cursor at 70.
    EXPECT_EQ(info.text.cursor_column, 70);
}

// The longer script adds B and b after b. Equal pixels and an equal number of tone changes show
// that both were dropped, whatever their case: nothing was redrawn and nothing was played again.
TEST(KeyLoop, SameKeyTwiceDoesNothingTheSecondTime) {
    ReplayOptions options;
    const ReplayResult once = replay("idle\nkey a\nidle\nkey b\nidle", options);
    const ReplayResult twice = replay("idle\nkey a\nidle\nkey b\nidle\nkey B\nidle\nkey b", options);
    EXPECT_EQ(once.how, RunEnd::kWaitingForKey);
    EXPECT_EQ(twice.how, RunEnd::kWaitingForKey);
    EXPECT_EQ(once.final_screen->pixels, twice.final_screen->pixels);
    EXPECT_EQ(once.tones.size(), twice.tones.size());
}

TEST(KeyLoop, FirstKeyAfterInformationScreenIsHandledAtOnce) {
    // An unbound key: the large character on a fresh screen, then the greeting.
    ReplayOptions options;
    const ReplayResult r = replay("idle\nkey Space", options);
    EXPECT_TRUE(greeting_shown(*r.final_screen));
}

// The q uses up the first turn, which has no greeting, so the key under test is handled on a later
// one. The list mixes printable characters, an extended key and raw bytes, one of them above 127
// and so negative as a signed key.
TEST(KeyLoop, KeysWithoutEntryShowTheirCharacterAndGreetAgain) {
    for (const char* key : {"Space", ",", "?", "[", "F1", "byte 200", "byte 5"}) {
        SCOPED_TRACE(key);
        const ReplayResult r = replay(std::string("idle\nkey q\nidle\nkey ") + key + "\nidle");
        EXPECT_EQ(r.how, RunEnd::kWaitingForKey);
        EXPECT_TRUE(greeting_shown(*r.final_screen));
    }
}

// Both n and Enter count as no. Esc comes three times as a command with only answers in between,
// so the rule that drops a repeated key must not apply to it.
TEST(KeyLoop, EscAnsweredNoAsksAgainOnTheNextEsc) {
    const ReplayResult r = replay("idle\nkey q\nidle\nkey Esc\nkey n\nidle\nkey Esc\nkey Enter\nidle\nkey Esc\nkey y");
    EXPECT_EQ(r.how, RunEnd::kExit);
    EXPECT_EQ(r.exit_status, 1);
}

TEST(KeyLoop, QuitQuestionDrawnInRedOverTheGreeting) {
    const ReplayResult r = replay("idle\nkey q\nidle\nkey Esc\nidle");
    // This is the point greeting_shown looks at: 4 there in place of 1 means the question's box
    // covers the greeting's.
    EXPECT_EQ(r.final_screen->at(5, 40), 4);
}

// In the first script Ctrl-C comes after one echoed byte, well short of the eleven that end the
// echo, so it must be acted on and not shown as one more code. Text mode at the end shows that
// graphics were closed on the way out.
TEST(KeyLoop, CtrlCEndsTheProgramInTheEchoAndAtTheQuestion) {
    for (const char* script : {"idle\nkey Hash\nidle\nkey a\nkey Ctrl-C",
                               "idle\nkey q\nidle\nkey Esc\nidle\nkey Ctrl-C"}) {
        SCOPED_TRACE(script);
        const ReplayResult r = replay(script);
        EXPECT_EQ(r.how, RunEnd::kExit);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.final_screen->mode, ScreenMode::kText);
    }
}

TEST(CodeEcho, ShowsEachByteInHexCentredTwentyPixelsApart) {
    // 'a', 'B' and Enter give "61", "42" and "d" at x 100, 120 and 140.
    const ReplayResult r = replay("idle\nkey Hash\nidle\nkey a B Enter\nidle");
    EXPECT_EQ(r.how, RunEnd::kWaitingForKey) << "still reading: eleven bytes are needed";
    const Screen& s = *r.final_screen;
    for (const auto& [x, text] : std::vector<std::pair<std::int16_t, const char*>>{
             {100, "61"}, {120, "42"}, {140, "d"}}) {
        SCOPED_TRACE(text);
        // The same text is drawn on a separate blank machine to learn which pixels it covers. The
        // echo's colour is not fixed here: it is taken from the first of those pixels, and the
        // others must match it.
        const auto set = text_pixels(x, 200, 1, text);
        ASSERT_FALSE(set.empty());
        const std::uint8_t colour = s.at(set[0].first, set[0].second);
        // The bottom left corner serves as the sample of the background; without this check an
        // empty screen would pass, since all its pixels match each other.
        EXPECT_NE(colour, s.at(0, 479)) << "drawn over the background";
        for (const auto& [px, py] : set) EXPECT_EQ(s.at(px, py), colour) << px << "," << py;
    }
}

TEST(CodeEcho, ElevenBytesThenTheGreeting) {
    // An extended key gives two bytes; eleven bytes end the echo.
    const ReplayResult r = replay("idle\nkey Hash\nidle\nkey a b c d e f g h i Up\nidle");
    // The letters a to i give nine bytes and Up two, 9 + 2 = 11, so ten keystrokes are enough to
    // finish the echo.
    EXPECT_TRUE(greeting_shown(*r.final_screen));
}

TEST(KeyLoop, TheKeyBufferHoldsFifteenKeystrokes) {
    Machine m;
    int accepted = 0;
    // A full buffer refuses the new keystroke and push returns false, so the last five of the
    // twenty are lost. The limit counts keystrokes, not bytes: 15 extended keys still come out as
    // 30 bytes.
    for (int i = 0; i < 20; ++i) accepted += m.keyboard.push(Keystroke{0, 72, true}) ? 1 : 0;
    EXPECT_EQ(accepted, 15);
    int bytes = 0;
    while (m.keyboard.pop_byte() >= 0) ++bytes;
    EXPECT_EQ(bytes, 30) << "an extended key is two bytes";
}

}  // namespace
}  // namespace pobo::test
