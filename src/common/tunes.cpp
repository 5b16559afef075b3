/*
 * Plays sounds by setting a speaker frequency, holding it with a blocking delay and moving on, so
 * a call returns only when its tune is over. Sweeps with an even step share one loop, short
 * signals share a three-tone routine, and the melody is unpacked from one number per note. The
 * fanfare alone reads the shared note table, so build_note_table has to run before it.
 */
#include "common/tunes.h"

#include <array>

#include "common/globals.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

// A note's frequency is its pitch step times 15 Hz: 3825 Hz down to 180 Hz.
constexpr std::array<std::int16_t, 24> kMelodyPitches = {
    255, 236, 219, 202, 187, 172, 158, 145, 133, 121, 110, 99,
    89,  80,  71,  63,  55,  48,  41,  34,  28,  22,  17,  12,
};

// A note's duration is its length step times 3 ms; a code's length index
// has three bits, so only the first eight can be chosen.
constexpr std::array<std::int16_t, 24> kMelodyLengths = {
    68,  72,  76,  81,  85,  91,  96,  102, 108, 114, 121, 128,
    136, 144, 152, 161, 171, 181, 192, 203, 215, 228, 242, 255,
};

// Bits 0-4: pitch index; bits 5-7: length index. The last code is never
// played: no call asks for more than 45 notes.
// clang-format off
constexpr std::array<std::int16_t, 46> kMelody = {
    45, 45, 47, 76, 13, 47, 49, 49, 50, 81,  15,  45,  47,  45,  44, 45,
    13, 15, 17, 18, 52, 52, 52, 84, 18, 49,  50,  50,  50,  82,  17, 47,
    49, 18, 17, 15, 13, 81, 18, 52, 22, 50, 113, 111, 141, 0,
};
// clang-format on

// A tone's step: sound, then wait.
void step(std::int16_t freq_hz, std::int16_t delay_ms) {
    sound(freq_hz);
    delay(delay_ms);
}

// n times a run of steps from from_hz to to_hz, both included, by_hz
// apart (negative: falling), each held tone_ms; then silence.
void repeated_run(std::int16_t n, std::int16_t from_hz, std::int16_t to_hz, std::int16_t by_hz,
                  std::int16_t tone_ms) {
    for (std::int16_t r = 0; r < n; ++r) {
        // The sign of by_hz picks the end test, so it must not be 0. From 500 to 1500 by 200 gives
        // six tones: 500, 700, 900, 1100, 1300 and 1500 Hz.
        for (std::int16_t f_hz = from_hz; by_hz > 0 ? f_hz <= to_hz : f_hz >= to_hz;
             f_hz = static_cast<std::int16_t>(f_hz + by_hz)) {
            step(f_hz, tone_ms);
        }
    }
    nosound();
}

}  // namespace

void three_tones(std::int16_t f1_hz, std::int16_t d1_ms, std::int16_t f2_hz, std::int16_t d2_ms,
                 std::int16_t f3_hz, std::int16_t d3_ms) {
    const std::array<std::int16_t, 3> freqs_hz = {f1_hz, f2_hz, f3_hz};
    const std::array<std::int16_t, 3> delays_ms = {d1_ms, d2_ms, d3_ms};
    for (std::size_t k = 0; k < 3; ++k) {
        sound(freqs_hz[k]);
        delay(delays_ms[k]);
        nosound();
        // Each tone is followed by a silence a third as long, rounded down: 10 ms of sound, then 3
        // ms of rest, which keeps equal neighbours apart.
        delay(static_cast<std::int16_t>(delays_ms[k] / 3));
    }
}

void chirp_above(std::int16_t base_hz) {
    constexpr std::int16_t kTone_ms = 10;
    three_tones(static_cast<std::int16_t>(base_hz + 300), kTone_ms,
                static_cast<std::int16_t>(base_hz + 100), kTone_ms,
                static_cast<std::int16_t>(base_hz + 400), kTone_ms);
}

void chirp_falling(std::int16_t base_hz, std::int16_t tone_ms) {
    three_tones(static_cast<std::int16_t>(base_hz + 500), tone_ms,
                static_cast<std::int16_t>(base_hz + 400), tone_ms,
                static_cast<std::int16_t>(base_hz + 300), tone_ms);
}

void random_three_tones() {
    // Separate statements fix the order of the draws; as call arguments their order would be
    // unspecified. The length comes out at 100 to 399 ms, the second tone at 50 to 199 Hz and the
    // first at 0 to 199 Hz.
    const auto d2_ms = static_cast<std::int16_t>(100 + rand() % 300);
    const auto f2_hz = static_cast<std::int16_t>(50 + rand() % 150);
    const auto f1_hz = static_cast<std::int16_t>(rand() % 200);
    three_tones(f1_hz, 100, f2_hz, d2_ms, 350, 100);
}

void play_melody(std::int16_t notes) {
    nosound();
    // A count above the table's size stops at its end; zero or less plays nothing.
    for (std::int16_t i = 0; i < notes && i < static_cast<std::int16_t>(kMelody.size()); ++i) {
        const std::int16_t code = kMelody[static_cast<std::size_t>(i)];
        // Code 76 has pitch index 12 and length index 2: 89 * 15 = 1335 Hz for 76 * 3 = 228 ms.
        // Five bits reach 31 but the pitch table ends at 23, so a new code must keep its low bits
        // below 24.
        sound(static_cast<std::int16_t>(kMelodyPitches[code & 31] * 15));
        delay(static_cast<std::int16_t>(kMelodyLengths[(code & 224) / 32] * 3));
    }
    nosound();
}

void build_note_table() {
    for (std::size_t i = 0; i < note_table.size(); ++i) {
        note_table[i] = static_cast<std::uint16_t>(440 + 36 * i);
    }
}

void tune_falling_glide(std::int16_t n) {
    // 400 tones from 1700 down to 104 Hz, n ms each; with the closing 5 * n the tune lasts 405 * n
    // ms.
    for (std::int16_t f_hz = 1700; f_hz > 100; f_hz = static_cast<std::int16_t>(f_hz - 4))
        step(f_hz, n);
    step(30000, static_cast<std::int16_t>(5 * n));  // above hearing
    nosound();
}

void tune_rising_glide(std::int16_t n) {
    repeated_run(n, 300, 1800, 100, 10);
}

void tune_fanfare(std::int16_t n) {
    const auto note = [](std::size_t i) { return static_cast<std::int16_t>(note_table[i]); };
    // With the table filled, the tones are 400, 548, 692, 800, 692 and 800 Hz, and together they
    // last 200 * n ms.
    step(static_cast<std::int16_t>(note(10) / 2), static_cast<std::int16_t>(20 * n));
    step(note(3), static_cast<std::int16_t>(20 * n));
    step(note(7), static_cast<std::int16_t>(20 * n));
    step(note(10), static_cast<std::int16_t>(40 * n));
    step(note(7), static_cast<std::int16_t>(20 * n));
    step(note(10), static_cast<std::int16_t>(80 * n));
    nosound();
}

void tune_falling_chords() {
    // 27 rounds of three tones in quick turn stand in for chords on a one-voice speaker: 4000,
    // 2037 and 1370 Hz first, 100, 87 and 70 Hz last.
    for (std::int16_t f_hz = 4000; f_hz >= 100; f_hz = static_cast<std::int16_t>(f_hz - 150)) {
        step(f_hz, 10);
        step(static_cast<std::int16_t>(f_hz / 2 + 37), 10);
        step(static_cast<std::int16_t>(f_hz / 3 + 37), 10);
    }
    step(30000, 100);  // above hearing
    nosound();
}

void tune_falling_whistle(std::int16_t n) {
    repeated_run(n, 12000, 1400, -100, 11);
}

void tune_chirps(std::int16_t n, std::int16_t pause) {
    for (std::int16_t r = 0; r < n; ++r) {
        step(1000, 10);
        step(1100, 10);
        step(1200, 10);
        nosound();
        // The silence counts in quarter seconds, so a pause of 2 waits 500 ms, and it also follows
        // the last chirp.
        delay(static_cast<std::int16_t>(pause * 250));
    }
}

void tune_twitter(std::int16_t n) {
    static constexpr std::array<std::int16_t, 7> kSteps_hz = {5700,  7200,  8700, 10200,
                                                              11700, 13200, 14700};
    // Counted in 32 bits because n * 20 passes the 16-bit range from n = 1639. One pass takes 7
    // ms, so each unit of n adds 140 ms.
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(n) * 20; ++r) {
        for (const std::int16_t f_hz : kSteps_hz) step(f_hz, 1);
    }
    nosound();
}

void tune_rising_steps(std::int16_t n) {
    repeated_run(n, 500, 1500, 200, 50);
}

}  // namespace pobo
