// The chirp, the melody and the tunes of the digit keys. Every routine
// plays to its end and leaves the speaker silent.
#pragma once

#include <cstdint>

namespace pobo {

void three_tones(std::int16_t f1_hz, std::int16_t d1_ms, std::int16_t f2_hz, std::int16_t d2_ms,
                 std::int16_t f3_hz, std::int16_t d3_ms);
// The chirp of a place on the screen: base + 300, base + 100 and base + 400
// Hz, 10 ms each. Chase, Draw and Write give their own base.
void chirp_above(std::int16_t base_hz);
// A falling chirp: base + 500, base + 400 and base + 300 Hz, tone_ms each.
void chirp_falling(std::int16_t base_hz, std::int16_t tone_ms);
// A random low tone for 100 ms, a random tone of random length, then 350 Hz
// for 100 ms; the three rand values are drawn length first, then the
// second tone, then the first.
void random_three_tones();
void play_melody(std::int16_t notes);
void build_note_table();
void tune_falling_glide(std::int16_t n);
void tune_rising_glide(std::int16_t n);
void tune_fanfare(std::int16_t n);
void tune_falling_chords();
void tune_falling_whistle(std::int16_t n);
void tune_chirps(std::int16_t n, std::int16_t pause);
void tune_twitter(std::int16_t n);
void tune_rising_steps(std::int16_t n);

}  // namespace pobo
