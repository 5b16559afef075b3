// The PC speaker, rendered as sound: the timer's square wave with every
// edge placed at its exact time through a band-limited step, a DC blocker
// and a gentle cone filter. One synthesiser serves the live audio device and
// the WAV output of the replay tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "audio/band_limited_step.h"
#include "audio/edge_schedule.h"
#include "audio/speaker_event.h"

namespace pobo::audio {

struct SynthSettings {
    int sample_rate_hz = 48000;
    double peak_dbfs = -6.0;  // peak of a full square wave, never above -6 dBFS
    bool cone_filter = true;
    bool dc_blocker = true;  // off only to measure the synthesis itself
};

// Not thread-safe: one thread (the audio callback, or the replay tool)
// pushes and renders; the live host hands events over through EventQueue.
class SpeakerSynth {
public:
    // Events the synthesiser can hold ahead of its sample clock.
    static constexpr std::size_t kPendingCapacity = 4096;
    // The output lags the machine timeline by the band-limited step's half
    // width: an edge at machine time t is centred on output sample
    // t * rate + kDelayFrames (0.5 ms at 48 kHz).
    static constexpr int kDelayFrames = BandLimitedStep::kHalfTaps;

    explicit SpeakerSynth(SynthSettings settings = {});

    // Events must come in time order; an event earlier than what has been
    // rendered already takes effect at once (at the next sample). Returns
    // false, dropping the event, when kPendingCapacity events are waiting.
    // Never allocates: safe in an audio callback.
    bool push(const SpeakerEvent& event);
    // Renders the next frames (mono, -1..1) from the synthesiser's own
    // sample clock, which starts at machine time 0. The output does not
    // depend on how the frames are split between calls. Never allocates.
    void render(float* out, std::size_t frames);
    // Machine time of the next sample to be rendered.
    std::int64_t rendered_until_ns() const;

    std::size_t pending_room() const { return timeline_.room(); }
    // Events that came after their time had been rendered, and the worst
    // such delay (ns); both should stay 0 in a healthy live host.
    std::uint64_t late_events() const { return timeline_.late_events(); }
    std::int64_t worst_lateness_ns() const { return timeline_.worst_lateness_ns(); }

    const SynthSettings& settings() const { return settings_; }
    // Output amplitude of the speaker's high level (low is its negative,
    // rest is 0), before the filters.
    double half_swing() const { return half_swing_; }

private:
    void add_edge(const SpeakerEdge& edge);
    double filter(double x);

    SynthSettings settings_;
    BandLimitedStep step_;
    EdgeTimeline timeline_;
    // Overlap ring: band-limited steps of edges not yet played, and the level
    // changes that take over where each step's window ends.
    std::vector<double> ring_;
    std::vector<int> level_changes_;
    std::int64_t next_index_ = 0;
    int level_ = 0;
    double half_swing_ = 0.0;
    double dc_coeff_ = 0.0;
    double dc_in_ = 0.0;
    double dc_out_ = 0.0;
    double cone_coeff_ = 0.0;
    double cone_low_ = 0.0;
};

// Renders a whole event list to 16-bit samples (for WAV output), from machine
// time 0 to end_ns. The step's delay is taken out: sample n is machine time
// n / rate.
std::vector<std::int16_t> render_events(const std::vector<SpeakerEvent>& events,
                                        std::int64_t end_ns, SynthSettings settings = {});

// Samples from machine time 0 to end_ns, as render_events gives them.
std::int64_t rendered_sample_count(std::int64_t end_ns, int sample_rate_hz);

// Takes rendered samples in order; returns false to stop the rendering.
using SampleSink = std::function<bool(const std::int16_t* samples, std::size_t count)>;

// Renders as render_events does, handing the samples to sink a block at a
// time, so that a run of hours needs no memory for its sound. False when
// sink stopped it.
bool render_events_in_blocks(const std::vector<SpeakerEvent>& events, std::int64_t end_ns,
                             SynthSettings settings, const SampleSink& sink);

}  // namespace pobo::audio
