// A 16-bit PCM mono WAV file: the 44-byte RIFF header of a canonical WAVE
// file ("RIFF", "WAVE", a 16-byte "fmt " chunk, "data"), all little-endian.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "audio/speaker_synth.h"

namespace pobo::audio {

namespace {

void put_u16(std::vector<unsigned char>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put_u32(std::vector<unsigned char>& bytes, std::uint32_t value) {
    put_u16(bytes, value & 0xFFFF);
    put_u16(bytes, value >> 16);
}

void put_tag(std::vector<unsigned char>& bytes, const char* tag) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(tag[i]));
}

}  // namespace

bool write_wav(const char* path, const std::vector<std::int16_t>& samples, int sample_rate_hz) {
    constexpr std::uint32_t kChannels = 1;
    constexpr std::uint32_t kBytesPerSample = 2;
    constexpr std::uint32_t kHeaderAfterRiffSize = 36;  // "WAVE" + fmt chunk + data chunk header
    if (path == nullptr || sample_rate_hz <= 0) return false;
    const std::uint64_t data_bytes = static_cast<std::uint64_t>(samples.size()) * kBytesPerSample;
    if (data_bytes + kHeaderAfterRiffSize > std::numeric_limits<std::uint32_t>::max()) return false;

    std::vector<unsigned char> bytes;
    bytes.reserve(44 + static_cast<std::size_t>(data_bytes));
    put_tag(bytes, "RIFF");
    put_u32(bytes, static_cast<std::uint32_t>(data_bytes) + kHeaderAfterRiffSize);
    put_tag(bytes, "WAVE");
    put_tag(bytes, "fmt ");
    put_u32(bytes, 16);  // size of the PCM fmt chunk
    put_u16(bytes, 1);   // format 1: integer PCM
    put_u16(bytes, kChannels);
    put_u32(bytes, static_cast<std::uint32_t>(sample_rate_hz));
    put_u32(bytes, static_cast<std::uint32_t>(sample_rate_hz) * kChannels * kBytesPerSample);
    put_u16(bytes, kChannels * kBytesPerSample);  // block align
    put_u16(bytes, 8 * kBytesPerSample);          // bits per sample
    put_tag(bytes, "data");
    put_u32(bytes, static_cast<std::uint32_t>(data_bytes));
    for (std::int16_t sample : samples) put_u16(bytes, static_cast<std::uint16_t>(sample));

    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

}  // namespace pobo::audio
