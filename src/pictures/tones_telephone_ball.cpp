// Q: turns of three low random tones over the large Q. T: a telephone built
// in four pieces that then rings in bursts. U: a ball of twelve rings, one
// per key press.
#include <array>
#include <cstdint>

#include "common/colours.h"
#include "common/draw_helpers.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

// One kind of Q turn: three tones of base_hz + rand mod range_hz, each
// length_ms long.
struct LowToneKind {
    std::int16_t base_hz;
    std::int16_t range_hz;
    std::int16_t length_ms;
};
constexpr std::array<LowToneKind, 4> kLowToneKinds = {{
    {35, 35, 70},     // 35-69 Hz, a turn of 279 ms with its rests
    {50, 50, 100},    // 50-99 Hz, 399 ms
    {50, 200, 200},   // 50-249 Hz, 798 ms
    {200, 200, 400},  // 200-399 Hz, 1599 ms
}};

// The telephone's outlines, x and y alternating, each closed on its first point.
constexpr std::array<std::int16_t, 18> kHandset = {140, 160, 460, 160, 480, 220, 430, 220, 420,
                                                   200, 180, 200, 170, 220, 120, 220, 140, 160};
constexpr std::array<std::int16_t, 10> kBody = {220, 200, 380, 200, 440, 340, 160, 340, 220, 200};
constexpr std::array<std::int16_t, 10> kBase = {160, 340, 440, 340, 440, 400, 160, 400, 160, 340};

constexpr std::int16_t kPulsesPerBurst = 39;
// The pause between bursts: this many keyboard tests, whose answers are
// ignored. Its length is what the tests cost, about a second on the
// period machine.
constexpr std::int16_t kPauseKeyboardTests = 2499;

void ring_pulse() {
    sound(1500);
    delay(15);
    sound(600);
    delay(10);
    nosound();
    delay(20);
}

}  // namespace

void random_low_tones() {
    for (std::int16_t turn = 0;; ++turn) {
        // A fresh bound before every turn: turns 0-10 always play, turn 20 never.
        const auto bound = static_cast<std::int16_t>(10 + rand() % 10);
        if (bound < turn) return;
        const LowToneKind& kind = kLowToneKinds[static_cast<std::size_t>(rand() % 4)];
        if (kbhit()) return;  // the key stays for the key loop's flush
        const auto f3_hz = static_cast<std::int16_t>(kind.base_hz + rand() % kind.range_hz);
        const auto f2_hz = static_cast<std::int16_t>(kind.base_hz + rand() % kind.range_hz);
        const auto f1_hz = static_cast<std::int16_t>(kind.base_hz + rand() % kind.range_hz);
        three_tones(f1_hz, kind.length_ms, f2_hz, kind.length_ms, f3_hz, kind.length_ms);
        delay(2);
    }
}

void telephone_picture() {
    clearviewport();
    setbkcolor(2);
    // Outlines in the colour of the key loop's large letter.
    setlinestyle(0, 0, 3);
    setfillstyle(1, 9);
    fill_outline(kHandset);
    read_key();
    setfillstyle(1, 1);
    fill_outline(kBody);
    read_key();
    setfillstyle(1, 9);
    fill_outline(kBase);
    read_key();
    setfillstyle(1, 5);
    fillellipse(300, 280, 60, 40);  // the dial; the bell follows at once
}

void telephone_ring() {
    // Counted down once per pulse: the first 50 pulses always ring.
    std::int16_t min_pulses = 50;
    for (;;) {
        for (std::int16_t pulse = 0; pulse < kPulsesPerBurst; ++pulse) {
            if (key_ends_run(min_pulses)) {
                nosound();
                return;
            }
            ring_pulse();
        }
        nosound();
        for (std::int16_t test = 0; test < kPauseKeyboardTests; ++test) {
            static_cast<void>(kbhit());
        }
    }
}

void ball_picture() {
    auto radius = static_cast<std::int16_t>(screen_max_y / 2);
    cleardevice();
    setbkcolor(random_back_colour());
    std::int16_t colour = random_colour();
    while (radius > 10) {
        colour = next_colour(colour);
        // Each disc lies over the larger ones before it, so rings remain.
        filled_disc(static_cast<std::int16_t>(screen_max_x / 2),
                    static_cast<std::int16_t>(screen_max_y / 2), radius, colour);
        radius = static_cast<std::int16_t>(radius - 20);
        wait_key();
        chirp_falling(radius, 5);
    }
    sleep(2);
}

}  // namespace pobo
