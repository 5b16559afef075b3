// The chirp, the melody and the tunes of the digit keys. Every routine
// plays to its end and leaves the speaker silent.
#pragma once

#include <cstdint>

namespace pobo {

void three_tones(std::int16_t f1_hz, std::int16_t d1_ms, std::int16_t f2_hz, std::int16_t d2_ms,
                 std::int16_t f3_hz, std::int16_t d3_ms);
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
