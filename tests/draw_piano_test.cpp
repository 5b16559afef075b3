// Draw (the brush on the cursor keys) and Piano (a tone for every key),
// each run on its own through the headless host.
#include <string>
#include <vector>

#include "activities/activities.h"
#include "common/colours.h"
#include "harness.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo::test {
namespace {

// ---------------------------------------------------------------- Draw

// One keystroke per moment the program waits, so that no key is typed
// ahead into a full keyboard buffer.
std::string keys_one_by_one(const std::vector<std::string>& keys) {
    std::string script;
    for (const std::string& k : keys) script += "idle\nkey " + k + "\n";
    return script;
}

std::vector<std::string> repeated(const std::string& key, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), key);
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The brush's x + y after each key, read back from its chirp: the tones are
// (x + y) * 8 + 300, + 100 and + 400 Hz.
std::vector<int> brush_sums(const std::vector<ToneChange>& tones) {
    std::vector<int> hz;
    for (const ToneChange& t : tones) {
        if (t.freq_hz != 0) hz.push_back(t.freq_hz);
    }
    EXPECT_EQ(hz.size() % 3, 0u);
    std::vector<int> sums;
    for (std::size_t i = 0; i + 2 < hz.size(); i += 3) {
        EXPECT_EQ(hz[i + 1], hz[i] - 200);
        EXPECT_EQ(hz[i + 2], hz[i] + 100);
        sums.push_back((hz[i] - 300) / 8);
    }
    return sums;
}

// The colour Draw starts with: its title sets the black background and
// draws no random numbers, so a fresh machine gives the same choice.
std::int16_t starting_brush_colour() {
    Rig twin;
    std::int16_t colour = 0;
    twin.run([&] {
        setbkcolor(0);
        colour = random_colour();
    });
    return colour;
}

std::uint8_t shown(std::int16_t colour) {
    return static_cast<std::uint8_t>(colour & 15);
}

TEST(DrawFirstKey, UpStampsAtStartColourDownAtTheNext) {
    const std::int16_t start = starting_brush_colour();

    Rig up(keys_one_by_one({"Up"}));
    EXPECT_EQ(up.run(draw_activity), RunEnd::kWaitingForKey);
    EXPECT_EQ(brush_sums(up.host().tones()), std::vector<int>{390});
    // The 31 x 31 square from (200, 190) to (230, 220), and nothing beyond.
    EXPECT_EQ(up.pixel(200, 190), shown(start));
    EXPECT_EQ(up.pixel(230, 220), shown(start));
    EXPECT_EQ(up.pixel(199, 190), 0);
    EXPECT_EQ(up.pixel(200, 189), 0);
    EXPECT_EQ(up.pixel(231, 220), 0);
    EXPECT_EQ(up.pixel(230, 221), 0);
    // The chirp at (200, 190): 3420, 3220 and 3520 Hz.
    const std::vector<Tone> chirp = tones_since(up.host().tones(), 0);
    ASSERT_EQ(chirp.size(), 6u);
    EXPECT_EQ(chirp[0].hz, 3420);
    EXPECT_EQ(chirp[2].hz, 3220);
    EXPECT_EQ(chirp[4].hz, 3520);

    Rig down(keys_one_by_one({"Down"}));
    EXPECT_EQ(down.run(draw_activity), RunEnd::kWaitingForKey);
    EXPECT_EQ(brush_sums(down.host().tones()), std::vector<int>{410});
    std::int16_t next = 0;
    down.run([&] { next = next_colour(start); });  // on Draw's black background
    ASSERT_NE(shown(next), shown(start));
    EXPECT_EQ(down.pixel(200, 210), shown(next));
    EXPECT_EQ(down.pixel(230, 240), shown(next));
    EXPECT_EQ(down.pixel(200, 209), 0);
}

TEST(DrawFirstKey, TitleStaysUntilAnExtendedKeyAndOtherKeysDoNothing) {
    // "Draw" and "Use Cursor Keys" in colour 63 (shown as 15) on black.
    Rig rig(keys_one_by_one({"a", "Space", "7"}));
    EXPECT_EQ(rig.run(draw_activity), RunEnd::kWaitingForKey);
    EXPECT_TRUE(rig.host().tones().empty());
    int in_title = 0;
    int in_hint = 0;
    int elsewhere = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::uint8_t p = rig.pixel(x, y);
            if (p == 0) continue;
            EXPECT_EQ(p, 15) << x << "," << y;
            // "Draw": four 56-pixel cells centred on (319, 239); "Use Cursor
            // Keys": fifteen 24-pixel cells centred on (319, 318).
            if (x >= 207 && x <= 430 && y >= 211 && y <= 266) {
                ++in_title;
            } else if (x >= 139 && x <= 498 && y >= 306 && y <= 329) {
                ++in_hint;
            } else {
                ++elsewhere;
            }
        }
    }
    EXPECT_GT(in_title, 0);
    EXPECT_GT(in_hint, 0);
    EXPECT_EQ(elsewhere, 0);
}

struct DrawEndCase {
    const char* name;
    const char* script;
};

TEST(DrawEnds, OnEscOrReturnOrAScanCodeOf27) {
    const std::vector<DrawEndCase> cases = {
        {"Esc on the title", "idle\nkey Esc"},
        {"Return on the title", "idle\nkey Enter"},
        {"Esc while drawing", "idle\nkey Up\nidle\nkey Esc"},
        {"Return after ignored keys", "idle\nkey Up\nidle\nkey x y\nidle\nkey Enter"},
        // Alt+] arrives as 0, 27: it stamps, chirps and then ends Draw.
        {"scan code 27", "idle\nkey byte 0 byte 27"},
    };
    for (const DrawEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(draw_activity), std::nullopt);
    }
    Rig alt(cases.back().script);
    alt.run(draw_activity);
    EXPECT_EQ(brush_sums(alt.host().tones()), std::vector<int>{400}) << "stamped without moving";
    EXPECT_NE(alt.pixel(200, 200), 0);
}

struct WrapCase {
    const char* name;
    std::vector<std::string> keys;
    int sum_before_last;  // x + y before the last key
    int sum_after_last;   // x + y after the last key's stamp and wrap
    // A stamp's top-left pixel, and the pixel just beyond it that stays black.
    int inside_x, inside_y, outside_x, outside_y;
};

TEST(DrawWraps, JumpToTheOppositeSideAfterTheStamp) {
    const std::vector<WrapCase> cases = {
        // Up from 200: stamped at 10, then the brush jumps to 459.
        {"top", repeated("Up", 19), 200 + 20, 200 + 459, 200, 10, 200, 9},
        {"next up after the jump", repeated("Up", 20), 200 + 459, 200 + 449, 200, 10, 200, 9},
        // On the grid that 459 starts: 459 - 450 = 9 is stamped, then 459 again.
        {"top on the 459 grid", repeated("Up", 64), 200 + 19, 200 + 459, 200, 9, 200, 8},
        // Down from 200: stamped at 470 (clipped), then 20.
        {"bottom", repeated("Down", 27), 200 + 460, 200 + 20, 200, 470, 199, 470},
        {"bottom on the 459 grid", joined({repeated("Up", 19), repeated("Down", 2)}), 200 + 469,
         200 + 20, 200, 479, 199, 479},
        {"left", repeated("Left", 19), 20 + 200, 619 + 200, 10, 200, 9, 200},
        {"right", repeated("Right", 43), 620 + 200, 20 + 200, 630, 200, 630, 199},
        {"right on the 619 grid", joined({repeated("Left", 19), repeated("Right", 2)}), 629 + 200,
         20 + 200, 639, 200, 639, 199},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(keys_one_by_one(c.keys));
        rig.run(draw_activity);
        const std::vector<int> sums = brush_sums(rig.host().tones());
        ASSERT_EQ(sums.size(), c.keys.size());
        EXPECT_EQ(sums[sums.size() - 2], c.sum_before_last);
        EXPECT_EQ(sums.back(), c.sum_after_last);
        EXPECT_NE(rig.pixel(c.inside_x, c.inside_y), 0);
        EXPECT_EQ(rig.pixel(c.outside_x, c.outside_y), 0);
    }
}

TEST(DrawWraps, ChangeTheColourAtTheEdge) {
    // A row of squares in one colour, then the wrap's next colour: the square
    // at y = 10 has the row's colour, the one at 449 after the jump the next.
    const std::int16_t start = starting_brush_colour();
    Rig rig(keys_one_by_one(repeated("Up", 20)));
    rig.run(draw_activity);
    std::int16_t next = 0;
    rig.run([&] { next = next_colour(start); });
    EXPECT_EQ(rig.pixel(200, 10), shown(start));
    EXPECT_EQ(rig.pixel(230, 190), shown(start));
    EXPECT_EQ(rig.pixel(200, 449), shown(next));
}

struct DiagonalCase {
    const char* name;
    std::vector<std::string> keys;
    int final_sum;  // x + y after the last key
};

std::vector<std::string> down_up_pairs(int pairs) {
    std::vector<std::string> keys;
    for (int i = 0; i < pairs; ++i) {
        keys.push_back("Down");
        keys.push_back("Up");
    }
    return keys;
}

TEST(DrawDiagonal, TurnsOnAbove10OffAbove20OnAbove30) {
    std::vector<std::string> with_home_end;
    for (int i = 0; i < 5; ++i) {
        for (const char* k : {"Down", "Home", "Up", "End"}) with_home_end.push_back(k);
    }
    const std::vector<DiagonalCase> cases = {
        // Down/Up pairs straight from (200, 200) come back to it: x + y 400.
        {"ten changes stay straight", down_up_pairs(5), 400},
        // The eleventh change, Down, goes down-right to (210, 210).
        {"eleventh change is diagonal", joined({down_up_pairs(5), {"Down"}}), 420},
        {"Home and End are no change", with_home_end, 400},
        {"Home and End then the eleventh change", joined({with_home_end, {"Down"}}), 420},
        // The wrap at the top counts one: the tenth change, Up, goes up-left
        // from (200, 469) to (190, 459).
        {"a wrap counts", joined({repeated("Up", 19), down_up_pairs(5)}), 190 + 459},
        // Changes 11 to 20 come back to (200, 200); the 21st is straight.
        {"21st change is straight", joined({down_up_pairs(10), {"Down"}}), 410},
        {"31st change is diagonal", joined({down_up_pairs(15), {"Down"}}), 420},
    };
    for (const DiagonalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(keys_one_by_one(c.keys));
        rig.run(draw_activity);
        const std::vector<int> sums = brush_sums(rig.host().tones());
        ASSERT_EQ(sums.size(), c.keys.size());
        EXPECT_EQ(sums.back(), c.final_sum);
    }
}

TEST(DrawDiagonal, EachArrowsDiagonalDirection) {
    // After ten changes (five Down/Up pairs, back at (200, 200)), each arrow
    // is a change and moves diagonally: Left down-left, Up up-left, Right
    // up-right, Down down-right.
    Rig rig(keys_one_by_one(joined({down_up_pairs(5), {"Left", "Up", "Right", "Down"}})));
    rig.run(draw_activity);
    const std::vector<int> sums = brush_sums(rig.host().tones());
    ASSERT_EQ(sums.size(), 14u);
    // (190, 210), (180, 200), (190, 190), (200, 200)
    EXPECT_EQ(std::vector<int>(sums.end() - 4, sums.end()), (std::vector<int>{400, 380, 380, 400}));
    // The square stamped by Left has its corner at (190, 210).
    EXPECT_NE(rig.pixel(190, 240), 0);
}

TEST(DrawShape, HomeAndEndSwitchShapeAndColourInPlace) {
    const std::int16_t start = starting_brush_colour();
    Rig rig(keys_one_by_one({"Up", "Home"}));
    rig.run(draw_activity);
    std::int16_t next = 0;
    rig.run([&] { next = next_colour(start); });
    EXPECT_EQ(brush_sums(rig.host().tones()), (std::vector<int>{390, 390}));
    // A disc of radius 20 on (200, 190), over the square's corner.
    EXPECT_EQ(rig.pixel(200, 190), shown(next));
    EXPECT_EQ(rig.pixel(182, 190), shown(next));
    EXPECT_EQ(rig.pixel(200, 172), shown(next));
    EXPECT_EQ(rig.pixel(178, 190), 0);
    EXPECT_EQ(rig.pixel(228, 218), shown(start)) << "the square's far corner stays";

    // End flips back to squares, again in the next colour; the Up after it
    // is no change of direction and keeps that colour.
    Rig back(keys_one_by_one({"Up", "Home", "End", "Up"}));
    back.run(draw_activity);
    std::int16_t third = 0;
    back.run([&] { third = next_colour(next_colour(start)); });
    EXPECT_EQ(brush_sums(back.host().tones()), (std::vector<int>{390, 390, 390, 380}));
    EXPECT_EQ(back.pixel(200, 180), shown(third));
    EXPECT_EQ(back.pixel(230, 180), shown(third));
    EXPECT_EQ(back.pixel(230, 211), shown(third)) << "End's square at (200, 190)";
}

// ---------------------------------------------------------------- Piano

struct PianoTone {
    int hz;
    std::int64_t ms;
};

// The tones played, with their lengths, from the tone log.
std::vector<PianoTone> piano_tones(const std::vector<ToneChange>& log) {
    std::vector<PianoTone> out;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].freq_hz == 0) continue;
        EXPECT_LT(i + 1, log.size());
        if (i + 1 >= log.size()) break;
        EXPECT_EQ(log[i + 1].freq_hz, 0) << "every tone ends in silence";
        out.push_back({log[i].freq_hz, (log[i + 1].at_ns - log[i].at_ns + kMs / 2) / kMs});
    }
    return out;
}

bool operator==(const PianoTone& a, const PianoTone& b) {
    return a.hz == b.hz && a.ms == b.ms;
}
std::ostream& operator<<(std::ostream& os, const PianoTone& t) {
    return os << t.hz << " Hz for " << t.ms << " ms";
}

TEST(PianoEntry, PlaysA325HzFor521MsWithPianoCentred) {
    Rig rig("");
    const std::int64_t start_ns = rig.machine.clock_ns();
    EXPECT_EQ(rig.run(piano_activity), RunEnd::kWaitingForKey);
    const std::vector<PianoTone> tones = piano_tones(rig.host().tones());
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0], (PianoTone{325, 521}));
    EXPECT_LT(rig.host().tones().front().at_ns - start_ns, 100 * kMs) << "at once";

    // "Piano" in the current colour, centred on (319, 239): x 179 to 458,
    // y 211 to 266; nothing else on the screen.
    const auto colour = static_cast<std::uint8_t>(rig.machine.gfx.colour & 15);
    int inside = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (rig.pixel(x, y) == 0) continue;
            EXPECT_EQ(rig.pixel(x, y), colour);
            EXPECT_TRUE(x >= 179 && x <= 458 && y >= 211 && y <= 266) << x << "," << y;
            ++inside;
        }
    }
    EXPECT_GT(inside, 0);
}

struct PianoKeyCase {
    const char* key;
    int hz;
    std::int64_t ms;
};

TEST(PianoTones, FiveHzAndEightMsPlusOnePerUnitOfTheCode) {
    const std::vector<PianoKeyCase> cases = {
        {"Up", 360, 577},
        {"h", 360, 577},
        {"Left", 375, 601},
        {"Right", 385, 617},
        {"Down", 400, 641},
        {"z", 450, 721},
        {"0", 240, 385},
        {"9", 285, 457},
        {"Space", 160, 257},
        {"/", 235, 377},
        {"\\", 460, 737},
        {"~", 630, 1009},
        // Upper-half codes play as A.
        {"byte 200", 325, 521},
    };
    for (const PianoKeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        Rig rig(std::string("idle\nkey ") + c.key);
        EXPECT_EQ(rig.run(piano_activity), RunEnd::kWaitingForKey);
        const std::vector<PianoTone> tones = piano_tones(rig.host().tones());
        ASSERT_EQ(tones.size(), 2u);
        EXPECT_EQ(tones[0], (PianoTone{325, 521}));
        EXPECT_EQ(tones[1], (PianoTone{c.hz, c.ms}));
    }
}

struct PianoSequenceCase {
    const char* name;
    const char* script;
    std::vector<int> hz;  // every tone played, the entry's A first
};

TEST(PianoTones, SameKeyTwiceAndSilentCodes) {
    const std::vector<PianoSequenceCase> cases = {
        {"A first does nothing", "idle\nkey a\nidle\nkey A", {325}},
        {"A after another key", "idle\nkey b\nidle\nkey a", {325, 330, 325}},
        {"b, B and b count once", "idle\nkey b\nidle\nkey B\nidle\nkey b", {325, 330}},
        {"Up twice counts once", "idle\nkey Up\nidle\nkey Up", {325, 360}},
        {"Up then H count once", "idle\nkey Up\nidle\nkey h", {325, 360}},
        // 5 and 10 Hz change nothing: the 9 and 17 ms pass in silence.
        {"Ctrl-A and Ctrl-B are silent",
         "idle\nkey Ctrl-A\nidle\nkey Ctrl-B\nidle\nkey c",
         {325, 335}},
        // An upper-half key again sounds A again; then A does nothing.
        {"upper half again, then A",
         "idle\nkey byte 200\nidle\nkey byte 200\nidle\nkey a",
         {325, 325, 325}},
    };
    for (const PianoSequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(piano_activity), RunEnd::kWaitingForKey);
        std::vector<int> hz;
        for (const PianoTone& t : piano_tones(rig.host().tones())) hz.push_back(t.hz);
        EXPECT_EQ(hz, c.hz);
    }
}

TEST(PianoTones, KeysTypedDuringAToneAreLost) {
    // b and c arrive while the entry's A sounds; only d, after it, plays.
    Rig rig("at 100\nkey b\nat 300\nkey c\nat 1000\nkey d");
    rig.run(piano_activity);
    std::vector<int> hz;
    for (const PianoTone& t : piano_tones(rig.host().tones())) hz.push_back(t.hz);
    EXPECT_EQ(hz, (std::vector<int>{325, 340}));
}

TEST(PianoEnds, EscOrReturnAtOnceWithoutToneOrDrawing) {
    // The same run stopped while waiting after b, for comparison: the same
    // random choices, so the same screen.
    Rig waiting("idle\nkey b");
    ASSERT_EQ(waiting.run(piano_activity), RunEnd::kWaitingForKey);
    const std::int64_t waiting_since_ns = waiting.machine.clock_ns();
    for (const char* key : {"Esc", "Enter"}) {
        SCOPED_TRACE(key);
        Rig rig(std::string("idle\nkey b\nidle\nkey ") + key);
        EXPECT_EQ(rig.run(piano_activity), std::nullopt);
        std::vector<int> hz;
        for (const PianoTone& t : piano_tones(rig.host().tones())) hz.push_back(t.hz);
        EXPECT_EQ(hz, (std::vector<int>{325, 330}));
        EXPECT_TRUE(rig.machine.screen.pixels == waiting.machine.screen.pixels);
        EXPECT_EQ(rig.machine.gfx.background, waiting.machine.gfx.background);
        EXPECT_LT(rig.machine.clock_ns() - waiting_since_ns, 5 * kMs) << "at once";
    }
}

}  // namespace
}  // namespace pobo::test
