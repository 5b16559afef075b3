// The fixed screens: greeting names, the greeting and quit boxes, the
// farewell.
#include "shell/screens.h"

#include <cstring>

#include "harness.h"
#include "platform/graphics.h"

namespace pobo::test {
namespace {

struct NameCase {
    const char* first;
    const char* second;
    std::vector<std::string> greeted;  // after the information screen, then three greetings
};

TEST(GreetedName, AlternatesAsTheNamesAreSet) {
    const std::vector<NameCase> cases = {
        {"", "", {"", "", "", ""}},
        {"ANNA", "", {"ANNA", "ANNA", "ANNA", "ANNA"}},
        {"ANNA", "BEN", {"ANNA", "BEN", "ANNA", "BEN"}},
        {"", "BEN", {"BEN", "", "BEN", ""}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "," + c.second);
        Rig rig("", names(c.first, c.second));
        std::vector<std::string> got;
        for (int i = 0; i < 4; ++i) {
            toggle_greeted_name();
            got.emplace_back(greeted_name.data());
        }
        EXPECT_EQ(got, c.greeted);
    }
}

TEST(HelloScreen, BoxFillAndFramesAtNamedPoints) {
    struct BoxCase {
        std::int16_t background;
        std::uint8_t frame;
    };
    // On a blue background (1) the frames are drawn in 62 (shows as 14), on any other in 63 (15).
    for (const BoxCase c : {BoxCase{0, 15}, BoxCase{1, 14}, BoxCase{4, 15}}) {
        SCOPED_TRACE(c.background);
        Rig rig;
        rig.run([&] {
            setbkcolor(c.background);
            hello_screen();
        });
        EXPECT_EQ(rig.pixel(5, 40), 1) << "solid blue fill";
        EXPECT_EQ(rig.pixel(1, 40), c.frame) << "outer frame";
        EXPECT_EQ(rig.pixel(10, 40), c.frame) << "inner frame";
        EXPECT_EQ(rig.pixel(400, 40), c.frame);
        EXPECT_EQ(rig.pixel(405, 40), 0) << "nothing right of the box";
        EXPECT_EQ(rig.machine.gfx.line.thickness, 3);
        EXPECT_EQ(rig.machine.gfx.text.size, 0);
    }
}

// Draws "hello " + name + "  hit a key" as the greeting does; true when the
// greeting on the rig's screen matches it pixel for pixel in the text band.
bool greeting_reads(const Rig& rig, const std::string& line) {
    Machine m;
    MachineScope scope(m);
    std::int16_t d = 0;
    std::int16_t mo = 0;
    initgraph(&d, &mo, "");
    setfillstyle(1, 1);
    bar(1, 1, 400, 80);
    setcolor(63);
    settextjustify(0, 2);
    outtextxy(110, 26, line.c_str());
    for (int y = 26; y < 34; ++y) {
        for (int x = 110; x < 386; ++x) {  // left of the inner frame
            if (m.screen.at(x, y) != rig.pixel(x, y)) return false;
        }
    }
    return true;
}

TEST(HelloScreen, TextWithAndWithoutAName) {
    Rig plain;
    plain.run([] {
        setbkcolor(0);
        hello_screen();
    });
    EXPECT_TRUE(greeting_reads(plain, "hello POBO KLIMPA hit a key"));

    Rig named("", names("ANNA", ""));
    named.run([] {
        setbkcolor(0);
        hello_screen();
    });
    EXPECT_TRUE(greeting_reads(named, "hello ANNA  hit a key"));
}

TEST(QuitPrompt, OnlyYesQuits) {
    struct AnswerCase {
        const char* key;
        bool yes;
    };
    for (const AnswerCase c : {AnswerCase{"y", true}, AnswerCase{"Y", true}, AnswerCase{"n", false},
                               AnswerCase{"Enter", false}, AnswerCase{"Esc", false},
                               AnswerCase{"Up", false}, AnswerCase{"z", false}}) {
        SCOPED_TRACE(c.key);
        Rig rig(std::string("idle\nkey ") + c.key);
        bool answer = !c.yes;
        EXPECT_EQ(rig.run([&] { answer = quit_prompt(); }), std::nullopt);
        EXPECT_EQ(answer, c.yes);
        EXPECT_EQ(rig.pixel(5, 40), 4) << "red box";
    }
}

TEST(ByeScreen, FiveCellsCentredOnTheMiddle) {
    Rig rig;
    const std::int64_t start_ns = rig.machine.clock_ns();
    rig.run(bye_screen);
    const auto [left, top, right, bottom] = drawn_bounds(rig);
    // "B Y E" in cells of 120 pixels from (19, 179) to (618, 298).
    EXPECT_GE(left, 19);
    EXPECT_LE(right, 618);
    EXPECT_GE(top, 179);
    EXPECT_LE(bottom, 298);
    EXPECT_LT(left, 19 + 120) << "the B is in the first cell";
    EXPECT_GT(right, 618 - 120) << "the E is in the last cell";
    EXPECT_EQ(rig.machine.screen.palette[0], 0) << "black background";
    EXPECT_GE(rig.machine.clock_ns() - start_ns, 1000 * kMs);
}

TEST(LogoScreen, BoxFramesAndWords) {
    Rig rig;
    rig.run(logo_screen);
    EXPECT_EQ(rig.pixel(150, 150), 1) << "solid blue box";
    // start_graphics leaves a blue background: the frames are in 62 (14).
    EXPECT_EQ(rig.pixel(100, 250), 14);
    EXPECT_EQ(rig.pixel(110, 250), 14);
    bool pobo_drawn = false;
    for (int x = 200; x < 360; ++x) pobo_drawn |= rig.pixel(x, 220) == 14;
    EXPECT_TRUE(pobo_drawn);
    for (int y = 200; y < 240; ++y) EXPECT_NE(rig.pixel(199, y), 14) << "words start at x 200";
}

}  // namespace
}  // namespace pobo::test
