/*
 * Turns 16-bit mono samples into little-endian bytes and writes them behind a RIFF header. The
 * header goes out first and is not patched later, so both public functions need the sample count
 * before the first sample. One takes it from a finished vector and owns its file; the other
 * computes it from the end time, then lets the block renderer feed the same sample writer and
 * leaves the stream open.
 */
#include "audio/wav_writer.h"

namespace pobo::audio {

namespace {

constexpr std::uint32_t kChannels = 1;
constexpr std::uint32_t kBytesPerSample = 2;
// 4 bytes of "WAVE", 24 of fmt chunk and 8 of data tag and size; the RIFF size leaves out its own
// first 8 bytes.
constexpr std::uint32_t kHeaderAfterRiffSize = 36;  // "WAVE" + fmt chunk + data chunk header

void put_u16(std::vector<unsigned char>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

// Low half first: 48000 (0x0000BB80) becomes 80 BB 00 00.
void put_u32(std::vector<unsigned char>& bytes, std::uint32_t value) {
    put_u16(bytes, value & 0xFFFF);
    put_u16(bytes, value >> 16);
}

void put_tag(std::vector<unsigned char>& bytes, const char* tag) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(tag[i]));
}

bool write_bytes(std::FILE* file, const std::vector<unsigned char>& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// The header of a file of sample_count samples; false when they do not fit.
bool write_header(std::FILE* file, std::uint64_t sample_count, int sample_rate_hz) {
    // Checked before narrowing: at the limit of 2147483629 samples the RIFF size is 4294967294,
    // which still fits in 32 bits.
    if (sample_rate_hz <= 0 || sample_count > kWavMaxSamples) return false;
    const auto data_bytes = static_cast<std::uint32_t>(sample_count * kBytesPerSample);
    std::vector<unsigned char> bytes;
    put_tag(bytes, "RIFF");
    put_u32(bytes, data_bytes + kHeaderAfterRiffSize);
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
    put_u32(bytes, data_bytes);
    return write_bytes(file, bytes);
}

bool write_samples(std::FILE* file, const std::int16_t* samples, std::size_t count) {
    std::vector<unsigned char> bytes;
    bytes.reserve(count * kBytesPerSample);
    for (std::size_t i = 0; i < count; ++i) put_u16(bytes, static_cast<std::uint16_t>(samples[i]));
    return write_bytes(file, bytes);
}

}  // namespace

bool write_wav(const char* path, const std::vector<std::int16_t>& samples, int sample_rate_hz) {
    // Tested before fopen, because "wb" empties an existing file.
    if (path == nullptr || sample_rate_hz <= 0 || samples.size() > kWavMaxSamples) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = write_header(file, samples.size(), sample_rate_hz) &&
                         write_samples(file, samples.data(), samples.size());
    // Closed even after a failed write; fclose flushes buffered bytes, so its failure counts too.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool write_wav_stream(std::FILE* file, const std::vector<SpeakerEvent>& events, std::int64_t end_ns,
                      SynthSettings settings) {
    // An out-of-range rate, say 4000, becomes 48000 in the synthesiser, and the header must state
    // that one.
    const SpeakerSynth probe(settings);  // the rate the synthesiser will use
    const int rate = probe.settings().sample_rate_hz;
    const std::int64_t count = rendered_sample_count(end_ns, rate);
    if (!write_header(file, static_cast<std::uint64_t>(count), rate)) return false;
    return render_events_in_blocks(events, end_ns, settings,
                                   [file](const std::int16_t* samples, std::size_t n) {
                                       return write_samples(file, samples, n);
                                   });
}

}  // namespace pobo::audio
