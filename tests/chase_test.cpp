// The catching game: the O's moves and wraps heard in its chirps, the keys
// that end the game, the catch distance and a whole game up to the catch.
#include "activities/chase.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "activities/activities.h"
#include "harness.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo::test {
namespace {

// The chirps of the turns, three tones each, from the tone log.
std::vector<std::array<int, 3>> chirps_of(const Rig& rig) {
    std::vector<int> sounding;
    for (const Tone& t : tones_since(rig.host().tones(), 0)) {
        if (t.hz != 0) sounding.push_back(t.hz);
    }
    std::vector<std::array<int, 3>> chirps;
    for (std::size_t i = 0; i + 2 < sounding.size(); i += 3) {
        chirps.push_back({sounding[i], sounding[i + 1], sounding[i + 2]});
    }
    return chirps;
}

// A turn's chirp starts at (x + y) * 5 + 300 Hz for the O's new point.
int first_tone_at(int x, int y) {
    return (x + y) * 5 + 300;
}

// "key Home" ends the title; its scan code is swallowed, so it does not move
// the O. Then one turn per key.
std::string game_script(const std::vector<std::string>& turns) {
    std::string script = "key Home\n";
    for (const std::string& key : turns) script += "idle\nkey " + key + "\n";
    return script;
}

std::vector<int> steps(int from, int to, int by) {
    std::vector<int> out;
    for (int v = from; by > 0 ? v <= to : v >= to; v += by) out.push_back(v);
    return out;
}

TEST(ChaseMoves, FirstChirpAfterDownFromTheStart) {
    // Down from (20, 20) to (20, 50): s = 350, tones of 10 ms with 3 ms rests.
    Rig rig(game_script({"Down"}));
    EXPECT_EQ(rig.run(chase_activity), RunEnd::kWaitingForKey);
    std::vector<Tone> tones = tones_since(rig.host().tones(), 0);
    ASSERT_EQ(tones.size(), 6u);
    const std::int64_t t0 = tones[0].ms;
    for (Tone& t : tones) t.ms -= t0;
    EXPECT_EQ(tones,
              (std::vector<Tone>{{0, 650}, {10, 0}, {13, 450}, {23, 0}, {26, 750}, {36, 0}}));
}

TEST(ChaseMoves, WrapSequencesOnBothAxes) {
    struct Case {
        const char* key;
        bool vertical;
        std::vector<int> positions;  // along the moving axis; the other stays 20
    };
    auto then = [](std::vector<int> v, int last) {
        v.push_back(last);
        return v;
    };
    const std::vector<Case> cases = {
        // Up: 20 - 30 = -10 jumps to 459, then 429 ... 39; 9 jumps to 459.
        {"Up", true, then(steps(459, 39, -30), 459)},
        // Down: 50 ... 440; 470 is past 469 and jumps to 20.
        {"Down", true, then(steps(50, 440, 30), 20)},
        // Right: 50 ... 620; 650 is past 629 and jumps to 20.
        {"Right", false, then(steps(50, 620, 30), 20)},
        // Left: -10 jumps to 619, then 589 ... 19; -11 jumps to 619.
        {"Left", false, then(steps(619, 19, -30), 619)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Rig rig(game_script(std::vector<std::string>(c.positions.size(), c.key)));
        rig.run([] {
            srand(3);  // a star that stays clear of the O's line
            chase_activity();
        });
        const std::vector<std::array<int, 3>> chirps = chirps_of(rig);
        ASSERT_EQ(chirps.size(), c.positions.size());
        for (std::size_t i = 0; i < chirps.size(); ++i) {
            const int x = c.vertical ? 20 : c.positions[i];
            const int y = c.vertical ? c.positions[i] : 20;
            EXPECT_EQ(chirps[i][0], first_tone_at(x, y)) << "turn " << i + 1;
        }
    }
}

TEST(ChaseKeys, OnlyExtendedKeysPlayAndEscReturnOrAltBracketEnd) {
    struct Case {
        const char* name;
        std::string script;
        std::optional<RunEnd> how;
        std::vector<std::array<int, 3>> chirps;
        std::int16_t background;  // 0 on the title, 9 on the board
    };
    const std::vector<Case> cases = {
        {"ordinary keys keep the title", "key a 1 Space\nidle", RunEnd::kWaitingForKey, {}, 0},
        {"Esc on the title", "key a Esc", std::nullopt, {}, 0},
        {"Enter on the title", "key Enter", std::nullopt, {}, 0},
        {"ordinary keys play no turn",
         "key Home\nidle\nkey a b\nidle\nkey Down",
         RunEnd::kWaitingForKey,
         {{650, 450, 750}},
         9},
        {"Esc in the game",
         "key Home\nidle\nkey Down\nidle\nkey Esc",
         std::nullopt,
         {{650, 450, 750}},
         9},
        {"Enter in the game", "key Home\nidle\nkey Enter", std::nullopt, {}, 9},
        // Alt+] is the extended key with scan code 27: its turn is played (the
        // O stays at (20, 20): 500, 300, 600 Hz), then the game ends.
        {"Alt+] after its turn",
         "key Home\nidle\nkey byte 0 byte 27",
         std::nullopt,
         {{500, 300, 600}},
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.script);
        EXPECT_EQ(rig.run(chase_activity), c.how);
        EXPECT_EQ(chirps_of(rig), c.chirps);
        EXPECT_EQ(rig.machine.gfx.background, c.background);
    }
}

TEST(ChaseCatch, DistanceBelowThirtyOnBothAxes) {
    struct Case {
        std::array<std::int16_t, 4> chaser_then_target;
        bool caught;
    };
    const std::vector<Case> cases = {
        {{319, 239, 319, 239}, true}, {{20, 20, 49, 49}, true},     {{50, 50, 21, 21}, true},
        {{20, 20, 50, 20}, false},    {{20, 20, 20, 50}, false},    {{50, 50, 20, 21}, false},
        {{50, 50, 21, 80}, false},    {{619, 459, 590, 430}, true},
    };
    for (const Case& c : cases) {
        const auto& p = c.chaser_then_target;
        EXPECT_EQ(is_caught(p[0], p[1], p[2], p[3]), c.caught)
            << "O (" << p[0] << ", " << p[1] << "), star (" << p[2] << ", " << p[3] << ")";
    }
}

// --- a whole game ------------------------------------------------------------

struct Point {
    int x = 0;
    int y = 0;
};

void wrap(Point& p) {
    if (p.y <= 10) p.y = 459;
    if (p.y > 469) p.y = 20;
    if (p.x <= 10) p.x = 619;
    if (p.x > 629) p.x = 20;
}

struct Pursuit {
    std::vector<std::string> keys;
    bool caught = false;
};

// Steers the O straight at the star, the farther axis first, while the star
// steps as the program's generator makes it: per turn four values from
// seed = seed * 22695477 + 1, value = (seed >> 16) & 0x7fff, used as sign x,
// move x, sign y, move y (odd: +30 and move; even: -30 and stay).
Pursuit pursue(std::uint32_t seed) {
    auto next = [&seed] {
        seed = seed * 22695477u + 1u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
    auto random_step = [&next] {
        const int sign = next() % 2 == 1 ? 30 : -30;
        return next() % 2 == 1 ? sign : 0;
    };
    Pursuit p;
    Point chaser{20, 20};
    Point target{319, 239};
    for (int turn = 0; turn < 200 && !p.caught; ++turn) {
        const int dx = target.x - chaser.x;
        const int dy = target.y - chaser.y;
        if (std::abs(dx) >= 30) {
            p.keys.push_back(dx > 0 ? "Right" : "Left");
            chaser.x += dx > 0 ? 30 : -30;
        } else {
            p.keys.push_back(dy > 0 ? "Down" : "Up");
            chaser.y += dy > 0 ? 30 : -30;
        }
        wrap(chaser);
        p.caught = std::abs(chaser.x - target.x) < 30 && std::abs(chaser.y - target.y) < 30;
        if (p.caught) break;
        target.x += random_step();
        target.y += random_step();
        wrap(target);
    }
    return p;
}

TEST(ChaseCatch, CaughtOnTheTurnTheStarsRandomWalkGives) {
    constexpr std::uint32_t kSeed = 1;
    const Pursuit pursuit = pursue(kSeed);
    ASSERT_TRUE(pursuit.caught);
    Rig rig(game_script(pursuit.keys));
    EXPECT_EQ(rig.run([] {
        srand(kSeed);
        chase_activity();
    }),
              std::nullopt)
        << "the catch ends the game by itself, after " << pursuit.keys.size() << " turns";
    // Every turn before the catch chirps; the catching turn plays the falling
    // chords (from 4000 Hz) and then the fanfare with 7 (steps of 140 to 560 ms).
    std::vector<Tone> tones = tones_since(rig.host().tones(), 0);
    const std::size_t chirp_tones = 6 * (pursuit.keys.size() - 1);
    ASSERT_GT(tones.size(), chirp_tones);
    EXPECT_EQ(tones[chirp_tones].hz, 4000);
    ASSERT_GE(tones.size(), chirp_tones + 7);
    std::vector<Tone> fanfare(tones.end() - 7, tones.end());
    const std::int64_t fanfare_ms = fanfare[0].ms;
    for (Tone& t : fanfare) t.ms -= fanfare_ms;
    EXPECT_EQ(
        fanfare,
        (std::vector<Tone>{
            {0, 400}, {140, 548}, {280, 692}, {420, 800}, {700, 692}, {840, 800}, {1400, 0}}));
    // The trails stay on the board of colour 9. Trail i is drawn in colour i
    // (16 to 19 show as 0 to 3), and all start at the catch, so every colour
    // from 1 to 15 shows.
    EXPECT_EQ(rig.machine.gfx.background, 9);
    std::array<bool, 16> seen{};
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) seen[rig.pixel(x, y)] = true;
    }
    for (int colour = 1; colour < 16; ++colour) EXPECT_TRUE(seen[colour]) << "colour " << colour;
}

}  // namespace
}  // namespace pobo::test
