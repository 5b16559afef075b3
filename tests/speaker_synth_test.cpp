// The PC-speaker synthesiser: the edges of the timer's square wave, the
// rendered sound (levels, frequency, silence), the WAV file and the live
// event queue.
#include "audio/speaker_synth.h"
#include "audio/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/edge_schedule.h"
#include "audio/event_queue.h"

namespace pobo::audio {
namespace {

constexpr int kRate = 48000;
constexpr std::int64_t kMs = 1000000;
// -6 dBFS, the loudest any tone may be.
const double kMinus6Dbfs = std::pow(10.0, -6.0 / 20.0);

std::uint16_t divisor_for(int freq_hz) {
    return static_cast<std::uint16_t>(kPitClockHz / static_cast<std::uint32_t>(freq_hz));
}

std::vector<float> render(const std::vector<SpeakerEvent>& events, std::size_t frames,
                          std::size_t block, SynthSettings settings = {}) {
    SpeakerSynth synth(settings);
    for (const SpeakerEvent& e : events) synth.push(e);
    std::vector<float> out(frames);
    for (std::size_t done = 0; done < frames; done += block) {
        synth.render(&out[done], std::min(block, frames - done));
    }
    return out;
}

double peak_of(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double peak = 0.0;
    for (std::size_t i = from; i < to && i < x.size(); ++i) {
        peak = std::max(peak, static_cast<double>(std::fabs(x[i])));
    }
    return peak;
}

SynthSettings filters_off() {
    SynthSettings s;
    s.dc_blocker = false;
    s.cone_filter = false;
    return s;
}

// ------------------------------------------------------------------- edges

std::vector<SpeakerEdge> edges_of(const std::vector<SpeakerEvent>& events, std::int64_t end_index) {
    EdgeTimeline timeline(kRate);
    for (const SpeakerEvent& e : events) timeline.push(e, 0);
    std::vector<SpeakerEdge> edges;
    SpeakerEdge edge{};
    while (timeline.next_edge_before(end_index, edge)) edges.push_back(edge);
    return edges;
}

double position(const SpeakerEdge& e) {
    return static_cast<double>(e.pos.whole) + e.pos.frac;
}

double ticks_to_samples(std::int64_t ticks) {
    return static_cast<double>(ticks) * kRate / kPitClockHz;
}

struct EdgeCase {
    std::uint16_t divisor;
    std::int64_t fall_ticks;  // high for the upper half of the count: ceil(d / 2)
};

TEST(SpeakerEdges, SquareWaveIsHighForTheUpperHalfOfTheDivisor) {
    const EdgeCase cases[] = {{81, 41}, {1193, 597}, {2, 1}, {39, 20}, {200, 100}};
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.divisor);
        const std::int64_t start_ns = 10 * kMs;  // sample 480 exactly
        const auto edges = edges_of({{start_ns, c.divisor}}, 480 + 200);
        ASSERT_GE(edges.size(), 4u);
        EXPECT_EQ(edges[0].level, 1);
        EXPECT_DOUBLE_EQ(position(edges[0]), 480.0);
        EXPECT_EQ(edges[1].level, -1);
        EXPECT_NEAR(position(edges[1]), 480.0 + ticks_to_samples(c.fall_ticks), 1e-9);
        EXPECT_EQ(edges[2].level, 1);
        EXPECT_NEAR(position(edges[2]), 480.0 + ticks_to_samples(c.divisor), 1e-9);
        EXPECT_NEAR(position(edges[3]), 480.0 + ticks_to_samples(c.divisor + c.fall_ticks), 1e-9);
    }
}

TEST(SpeakerEdges, EventsCutAndRestartTheWave) {
    const std::int64_t cut_ns = 300000;  // 0.3 ms: within the first high half of 1193
    const double cut = 14.4;             // 0.3 ms in samples

    // Silence before the fall: the wave stops, no further edges.
    auto edges = edges_of({{0, 1193}, {cut_ns, 0}}, 48000);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[1].level, 0);
    EXPECT_NEAR(position(edges[1]), cut, 1e-9);

    // The same divisor again restarts the count: no edge at the restart (the
    // output is high already) and the fall comes 597 ticks after it.
    edges = edges_of({{0, 1193}, {cut_ns, 1193}}, 48000);
    ASSERT_GE(edges.size(), 2u);
    EXPECT_EQ(edges[1].level, -1);
    EXPECT_NEAR(position(edges[1]), cut + ticks_to_samples(597), 1e-9);

    // Another tone before the fall: the fall comes 50 ticks after the new
    // tone, none at the old tone's 597 ticks.
    edges = edges_of({{0, 1193}, {cut_ns, 100}}, 48000);
    ASSERT_GE(edges.size(), 3u);
    EXPECT_EQ(edges[1].level, -1);
    EXPECT_NEAR(position(edges[1]), cut + ticks_to_samples(50), 1e-9);
    EXPECT_NEAR(position(edges[2]), cut + ticks_to_samples(100), 1e-9);
}

TEST(SpeakerEdges, LateAndOutOfOrderEventsAreMovedForward) {
    EdgeTimeline timeline(kRate);
    // Sample 1000 (20.83 ms) is rendered already: an event at 0 ns is late.
    EXPECT_TRUE(timeline.push({0, 60000}, 1000));
    EXPECT_TRUE(timeline.push({30 * kMs, 0}, 1000));      // sample 1440
    EXPECT_TRUE(timeline.push({25 * kMs, 60000}, 1000));  // out of order: after the silence
    EXPECT_EQ(timeline.late_events(), 1u);
    EXPECT_EQ(timeline.worst_lateness_ns(), 20833334);  // 20833333.3 ns rounded up
    const auto expect_edge = [&timeline](std::int64_t whole, int level) {
        SpeakerEdge edge{};
        ASSERT_TRUE(timeline.next_edge_before(2000, edge));
        EXPECT_EQ(edge.pos.whole, whole);
        EXPECT_EQ(edge.pos.frac, 0.0);
        EXPECT_EQ(edge.level, level);
    };
    expect_edge(1000, 1);
    expect_edge(1440, 0);
    expect_edge(1440, 1);
}

TEST(SpeakerEdges, PendingQueueHasAFixedCapacity) {
    EdgeTimeline timeline(kRate, 8);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(timeline.push({i * kMs, 100}, 0));
    EXPECT_FALSE(timeline.push({9 * kMs, 100}, 0));
    EXPECT_EQ(timeline.room(), 0u);
}

// ------------------------------------------------------------------- sound

TEST(SpeakerSynth, OutputDoesNotDependOnTheBlockSize) {
    std::vector<SpeakerEvent> events;
    std::int64_t t = 3 * kMs + 123;  // not on a sample
    for (int repeat = 0; repeat < 5; ++repeat) {
        for (int f : {5700, 7200, 8700, 10200, 11700, 13200, 14700}) {
            events.push_back({t, divisor_for(f)});
            t += kMs;
        }
    }
    events.push_back({t, 0});
    events.push_back({t + 20 * kMs, divisor_for(100)});
    events.push_back({t + 70 * kMs, 39});
    events.push_back({t + 90 * kMs, 0});
    const std::size_t frames = 12000;
    const std::vector<float> whole = render(events, frames, frames);
    for (std::size_t block : {1, 7, 64, 256, 1000, 4096}) {
        SCOPED_TRACE(block);
        const std::vector<float> split = render(events, frames, block);
        EXPECT_EQ(std::memcmp(split.data(), whole.data(), frames * sizeof(float)), 0);
    }
}

TEST(SpeakerSynth, SilentBeforeTheFirstEvent) {
    // A tone at 10 ms, sample 480: its step begins after sample 480.
    const std::vector<float> out = render({{10 * kMs, divisor_for(1000)}}, 2000, 256);
    EXPECT_EQ(peak_of(out, 0, 481), 0.0);
    EXPECT_GT(peak_of(out, 481, 2000), 0.1);
}

TEST(SpeakerSynth, StoppedToneDecaysToSilence) {
    for (int f : {29, 440, 1001, 5700, 30000}) {
        SCOPED_TRACE(f);
        // The tone stops after 200 ms, in the middle of a half period or not.
        const std::vector<float> out =
            render({{0, divisor_for(f)}, {200 * kMs, 0}}, kRate * 2, 512);
        EXPECT_LT(peak_of(out, kRate, kRate * 2), 1e-5);  // -100 dBFS one second after
    }
}

// Frequency from rising zero crossings, interpolated between samples.
double measured_frequency(const std::vector<float>& x, std::size_t from) {
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    return (crossings - 1) * kRate / (last - first);
}

TEST(SpeakerSynth, ToneIsTheTimerClockOverTheIntegerDivisor) {
    struct Case {
        int request_hz;
        std::uint16_t divisor;
        double tone_hz;  // 1193181 / divisor
    };
    const Case cases[] = {{1000, 1193, 1000.1517}, {440, 2711, 440.1258}, {5700, 209, 5709.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request_hz);
        ASSERT_EQ(divisor_for(c.request_hz), c.divisor);
        const std::vector<float> out = render({{0, c.divisor}}, kRate * 2 + kRate / 5, 256);
        EXPECT_NEAR(measured_frequency(out, kRate / 5), c.tone_hz, c.tone_hz * 2e-6);  // 2 ppm
    }
}

TEST(SpeakerSynth, NoToneIsLouderThanMinus6Dbfs) {
    // 19 Hz is the lowest tone a request can give; low tones peak highest.
    for (bool cone : {false, true}) {
        for (int f : {19, 29, 50, 100, 440, 1000, 5700, 14700, 20000, 30000}) {
            SCOPED_TRACE(std::to_string(f) + (cone ? " Hz, cone filter" : " Hz"));
            SynthSettings s;
            s.cone_filter = cone;
            const std::vector<float> out =
                render({{0, divisor_for(f)}, {600 * kMs, 0}}, kRate, 1024, s);
            EXPECT_LE(peak_of(out, 0, out.size()), kMinus6Dbfs);
        }
    }
    // A 100 Hz tone still comes within 6 dB of the limit (3 dB of it kept
    // for restarted tones, below): the gain is not lost.
    const std::vector<float> low = render({{0, divisor_for(100)}}, kRate / 2, 1024);
    EXPECT_GT(peak_of(low, 0, low.size()), kMinus6Dbfs * std::pow(10.0, -6.0 / 20.0));
}

TEST(SpeakerSynth, RestartedTonesStayBelowMinus6Dbfs) {
    // The falling glide of the 2 key restarts its wave every 5 ms, from
    // 1700 Hz down to 104 Hz, then 30000 Hz and silence: lopsided pulses
    // that peak higher than any steady tone.
    std::vector<SpeakerEvent> glide;
    std::int64_t t_ns = 0;
    for (int f = 1700; f > 100; f -= 4, t_ns += 5 * kMs) glide.push_back({t_ns, divisor_for(f)});
    glide.push_back({t_ns, divisor_for(30000)});
    glide.push_back({t_ns + 25 * kMs, 0});
    for (bool cone : {false, true}) {
        SCOPED_TRACE(cone ? "cone filter" : "no cone filter");
        SynthSettings s;
        s.cone_filter = cone;
        const std::vector<float> out = render(glide, kRate * 3, 256, s);
        EXPECT_LE(peak_of(out, 0, out.size()), kMinus6Dbfs);
    }
}

TEST(SpeakerSynth, PeakSettingIsCappedAtMinus6Dbfs) {
    struct Case {
        double peak_dbfs;
        double expected_dbfs;
    };
    for (const Case& c : {Case{0.0, -6.0}, Case{6.0, -6.0}, Case{-6.0, -6.0}, Case{-12.0, -12.0}}) {
        SCOPED_TRACE(c.peak_dbfs);
        SynthSettings s;
        s.peak_dbfs = c.peak_dbfs;
        EXPECT_DOUBLE_EQ(SpeakerSynth(s).settings().peak_dbfs, c.expected_dbfs);
        const std::vector<float> out = render({{0, divisor_for(19)}}, kRate / 2, 1024, s);
        EXPECT_LE(peak_of(out, 0, out.size()), std::pow(10.0, c.expected_dbfs / 20.0));
    }
}

TEST(SpeakerSynth, ToneAboveHearingIsSilentInBand) {
    // 30000 Hz asks for divisor 39: 30594 Hz, above half the sample rate.
    const std::vector<float> out = render({{0, divisor_for(30000)}}, kRate, 512);
    EXPECT_EQ(divisor_for(30000), 39);
    EXPECT_LT(peak_of(out, kRate / 5, kRate), 1e-4);  // below -80 dBFS once started
    // A 14700 Hz tone, under the cut-off, is of course loud.
    const std::vector<float> audible = render({{0, divisor_for(14700)}}, kRate / 2, 512);
    EXPECT_GT(peak_of(audible, kRate / 5, kRate / 2), 0.1);
}

TEST(SpeakerSynth, LateEventTakesEffectAtTheNextSample) {
    SpeakerSynth synth(filters_off());
    std::vector<float> out(1000);
    synth.render(out.data(), out.size());
    EXPECT_EQ(synth.rendered_until_ns(), 20833334);  // 1000 samples, 20833333.3 ns rounded up
    synth.push({5 * kMs, divisor_for(100)});         // 5 ms, but 20.8 ms are rendered
    EXPECT_EQ(synth.late_events(), 1u);
    synth.render(out.data(), 100);
    // The step of an edge at sample 1000 is centred kDelayFrames later.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[SpeakerSynth::kDelayFrames], 0.5 * synth.half_swing(), 1e-6);
}

// ---------------------------------------------------------------- WAV path

TEST(RenderEvents, SampleNIsMachineTimeNOverTheRate) {
    // The step delay is taken out: a tone starting at 10 ms is half-way up
    // its first step at sample 480.
    const SynthSettings s = filters_off();
    const std::vector<std::int16_t> wav =
        render_events({{10 * kMs, divisor_for(100)}}, 100 * kMs, s);
    ASSERT_EQ(wav.size(), 4800u);
    const double half = 0.5 * SpeakerSynth(s).half_swing() * 32767.0;
    EXPECT_NEAR(wav[480], half, 1.0);
    EXPECT_LT(wav[470], 10);
    EXPECT_GT(wav[490], 2 * half - 10);
}

TEST(RenderEvents, LongEventListsArePlayedToTheLastEvent) {
    // More events than the synthesiser holds at once: render_events feeds
    // them as it goes, so the final silence is not lost and the tone stops.
    std::vector<SpeakerEvent> events;
    // Every 0.1 ms a new tone, 5000 or 6000 Hz: each falls before the next.
    for (int i = 0; i < 10000; ++i)
        events.push_back({i * kMs / 10, divisor_for(i % 2 ? 5000 : 6000)});
    events.push_back({1000 * kMs, 0});
    const std::vector<std::int16_t> wav = render_events(events, 1100 * kMs, filters_off());
    ASSERT_EQ(wav.size(), 52800u);
    const auto loud = std::minmax_element(wav.begin() + 47000, wav.begin() + 47900);
    EXPECT_GT(*loud.second - *loud.first, 10000);
    const auto tail = std::minmax_element(wav.begin() + 48100, wav.end());
    EXPECT_EQ(*tail.first, 0);
    EXPECT_EQ(*tail.second, 0);
}

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t le16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(WriteWav, HeaderDescribesA48kHzMono16BitFile) {
    const std::string path = testing::TempDir() + "speaker_synth_test.wav";
    const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    ASSERT_TRUE(write_wav(path.c_str(), samples, 48000));

    std::vector<unsigned char> b;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f))
        b.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    std::remove(path.c_str());

    ASSERT_EQ(b.size(), 44u + 12u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32(b, 4), 36u + 12u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);     // fmt chunk size
    EXPECT_EQ(le16(b, 20), 1u);      // PCM
    EXPECT_EQ(le16(b, 22), 1u);      // mono
    EXPECT_EQ(le32(b, 24), 48000u);  // sample rate
    EXPECT_EQ(le32(b, 28), 96000u);  // bytes per second
    EXPECT_EQ(le16(b, 32), 2u);      // block align
    EXPECT_EQ(le16(b, 34), 16u);     // bits per sample
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), 12u);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(static_cast<std::int16_t>(le16(b, 44 + 2 * i)), samples[i]);
    }
}

TEST(WriteWav, FailsWhenTheFileCannotBeWritten) {
    EXPECT_FALSE(write_wav("/nonexistent-dir/x.wav", {1, 2, 3}, 48000));
}

// ------------------------------------------------------------- event queue

TEST(EventQueue, FirstInFirstOutUpToItsCapacity) {
    EventQueue queue(1000);
    EXPECT_EQ(queue.capacity(), 1024u);
    SpeakerEvent e{};
    EXPECT_FALSE(queue.try_pop(e));
    for (int i = 0; i < 1024; ++i) EXPECT_TRUE(queue.try_push({i, static_cast<std::uint16_t>(i)}));
    EXPECT_FALSE(queue.try_push({2000, 1}));
    for (int i = 0; i < 1024; ++i) {
        ASSERT_TRUE(queue.try_pop(e));
        EXPECT_EQ(e.at_ns, i);
    }
    EXPECT_FALSE(queue.try_pop(e));
}

TEST(EventQueue, HandsEveryEventOverBetweenTwoThreadsInOrder) {
    EventQueue queue(64);
    constexpr std::int64_t kCount = 200000;
    std::thread producer([&queue] {
        for (std::int64_t i = 0; i < kCount;) {
            if (queue.try_push({i, static_cast<std::uint16_t>(i & 0xFFFF)})) ++i;
        }
    });
    std::int64_t expected = 0;
    bool in_order = true;
    SpeakerEvent e{};
    while (expected < kCount) {
        if (!queue.try_pop(e)) continue;
        in_order = in_order && e.at_ns == expected && e.divisor == (expected & 0xFFFF);
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(in_order);
}

TEST(EventQueue, FeedSynthStopsWhenTheSynthesiserIsFull) {
    EventQueue queue(8192);
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(queue.try_push({i * kMs, 100}));
    SpeakerSynth synth;
    EXPECT_EQ(feed_synth(queue, synth), SpeakerSynth::kPendingCapacity);
    EXPECT_EQ(synth.pending_room(), 0u);
    SpeakerEvent e{};
    ASSERT_TRUE(queue.try_pop(e));
    EXPECT_EQ(e.at_ns, static_cast<std::int64_t>(SpeakerSynth::kPendingCapacity) * kMs);
}

}  // namespace
}  // namespace pobo::audio
