// A 16-bit PCM mono WAV file: the 44-byte RIFF header of a canonical WAVE
// file ("RIFF", "WAVE", a 16-byte "fmt " chunk, "data"), all little-endian,
// then the samples.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "audio/speaker_synth.h"

namespace pobo::audio {

// The most samples a 16-bit mono WAV file holds: its sizes are 32-bit, and
// the RIFF size counts 36 header bytes besides the samples' two bytes each
// (12 h 25 min at 48 kHz).
constexpr std::uint64_t kWavMaxSamples = (0xFFFFFFFFull - 36) / 2;
// The longest sound, in whole milliseconds, a WAV file at this rate holds.
constexpr std::int64_t wav_longest_ms(int sample_rate_hz) {
    return static_cast<std::int64_t>(kWavMaxSamples * 1000 /
                                     static_cast<std::uint64_t>(sample_rate_hz));
}

// Writes a 48 kHz (or settings) mono 16-bit PCM WAV file. False on failure.
bool write_wav(const char* path, const std::vector<std::int16_t>& samples, int sample_rate_hz);

// Writes the sound of an event list from machine time 0 to end_ns as a WAV
// file to an open stream, rendered and written a block at a time; the
// samples are those of render_events. False when the sound is longer than a
// WAV file holds (nothing is written then) or a write fails.
bool write_wav_stream(std::FILE* file, const std::vector<SpeakerEvent>& events, std::int64_t end_ns,
                      SynthSettings settings = {});

}  // namespace pobo::audio
