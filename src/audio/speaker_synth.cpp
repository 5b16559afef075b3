#include "audio/speaker_synth.h"

#include <algorithm>
#include <cmath>

namespace pobo::audio {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The overlap ring holds kRingSize samples; a render is cut into chunks short
// enough that the steps of the chunk's edges still fit in the ring.
constexpr std::size_t kRingSize = 1024;
constexpr std::size_t kRingMask = kRingSize - 1;
constexpr std::int64_t kMaxChunk = 512;
static_assert(kMaxChunk + BandLimitedStep::kTaps + 1 < static_cast<std::int64_t>(kRingSize));

// Worst peak, relative to the half swing, of a square wave of any divisor
// through the band-limited step, the DC blocker and the cone filter, onset
// and stop included; measured over divisors 36 to 62799 (19 Hz) at several
// start times, then rounded up. The lowest tones are the worst: the DC
// blocker lets the first half period sag, and the next edge swings past the
// other level (19 Hz: 1.739 without the cone filter, 1.555 with it). The gain
// divides by it so that no tone peaks above settings.peak_dbfs.
// A tone restarted every few milliseconds (the falling glide restarts a
// 108 Hz wave every 5 ms) acts like a lopsided pulse wave and peaks higher
// than any steady tone: about 3 dB above the steady worst case for any
// pattern the toy plays. Small ears come first, so the gain allows for it.
// Re-measure it whenever a filter or the step changes.
constexpr double kWorstPeakRatio = 1.75 * 1.41;
constexpr double kWorstPeakRatioWithCone = 1.57 * 1.41;

constexpr double kLoudestDbfs = -6.0;

// DC blocker corner: low enough to leave a 19 Hz tone's half periods nearly
// flat, high enough to settle within a second after a tone.
constexpr double kDcBlockerHz = 5.0;

// The cone: a small speaker in a metal case gives back less of the top end.
// A first-order high shelf, -6 dB above its 4 kHz corner.
// Corner and depth are chosen by ear, not measured on a real speaker.
constexpr double kConeCornerHz = 4000.0;
constexpr double kConeTopGain = 0.5;

// Filter states below this are flushed to 0: decaying into subnormal numbers
// would slow down every sample of a long silence.
constexpr double kTiny = 1e-30;

SynthSettings sanitised(SynthSettings settings) {
    if (settings.sample_rate_hz < 8000 || settings.sample_rate_hz > 384000) {
        settings.sample_rate_hz = 48000;
    }
    if (!(settings.peak_dbfs <= kLoudestDbfs)) settings.peak_dbfs = kLoudestDbfs;  // NaN too
    return settings;
}

}  // namespace

SpeakerSynth::SpeakerSynth(SynthSettings settings)
    : settings_(sanitised(settings)),
      step_(settings_.sample_rate_hz),
      timeline_(settings_.sample_rate_hz, kPendingCapacity),
      ring_(kRingSize, 0.0),
      level_changes_(kRingSize, 0) {
    const double rate = settings_.sample_rate_hz;
    const double worst = settings_.cone_filter ? kWorstPeakRatioWithCone : kWorstPeakRatio;
    half_swing_ = std::pow(10.0, settings_.peak_dbfs / 20.0) / worst;
    dc_coeff_ = std::exp(-2.0 * kPi * kDcBlockerHz / rate);
    cone_coeff_ = 1.0 - std::exp(-2.0 * kPi * kConeCornerHz / rate);
}

bool SpeakerSynth::push(const SpeakerEvent& event) {
    return timeline_.push(event, next_index_);
}

std::int64_t SpeakerSynth::rendered_until_ns() const {
    return sample_index_to_ns_ceil(next_index_, settings_.sample_rate_hz);
}

// Levels: high is +half_swing_, low is -half_swing_, and the speaker at rest
// (divisor 0, and before the first tone) sits at 0, half-way between them.
// A tone's average is that middle level (to within 1/d of the swing for an
// odd divisor d), so starting or stopping a tone leaves the average where it
// was: no thump at every start and stop, and next to nothing for the DC
// blocker to settle. Resting at the low level instead would move the average
// by half the swing at every start and stop, a click the DC blocker would
// stretch into a 30 ms thump.
void SpeakerSynth::add_edge(const SpeakerEdge& edge) {
    // The step's taps cover output samples whole + 1 ... whole + kTaps; from
    // whole + kTaps + 1 on the new level is carried by level_.
    const double phase_pos = edge.pos.frac * BandLimitedStep::kPhases;
    int phase = static_cast<int>(phase_pos);
    double blend = phase_pos - phase;
    if (phase >= BandLimitedStep::kPhases) {
        phase = BandLimitedStep::kPhases - 1;
        blend = 1.0;
    }
    const float* row = step_.row(phase);
    const double amplitude = edge.delta * half_swing_;
    const std::int64_t first = edge.pos.whole + 1;
    for (int i = 0; i < BandLimitedStep::kTaps; ++i) {
        const double value = row[2 * i] + blend * row[2 * i + 1];
        ring_[static_cast<std::size_t>(first + i) & kRingMask] += amplitude * value;
    }
    level_changes_[static_cast<std::size_t>(first + BandLimitedStep::kTaps) & kRingMask] +=
        edge.delta;
}

double SpeakerSynth::filter(double x) {
    double y = x;
    if (settings_.dc_blocker) {
        // One-pole high-pass: y[n] = x[n] - x[n-1] + c * y[n-1].
        y = x - dc_in_ + dc_coeff_ * dc_out_;
        if (std::fabs(y) < kTiny) y = 0.0;
        dc_in_ = x;
        dc_out_ = y;
    }
    if (settings_.cone_filter) {
        cone_low_ += cone_coeff_ * (y - cone_low_);
        if (std::fabs(cone_low_) < kTiny) cone_low_ = 0.0;
        y = kConeTopGain * y + (1.0 - kConeTopGain) * cone_low_;
    }
    return y;
}

void SpeakerSynth::render(float* out, std::size_t frames) {
    std::size_t done = 0;
    while (done < frames) {
        const std::int64_t chunk =
            std::min<std::int64_t>(kMaxChunk, static_cast<std::int64_t>(frames - done));
        const std::int64_t end = next_index_ + chunk;
        // Every edge before the chunk's end goes into the ring now; the ring
        // is read in order, so the sums do not depend on the chunking.
        SpeakerEdge edge{};
        while (timeline_.next_edge_before(end, edge)) add_edge(edge);
        for (std::int64_t m = next_index_; m < end; ++m) {
            const std::size_t slot = static_cast<std::size_t>(m) & kRingMask;
            level_ += level_changes_[slot];
            level_changes_[slot] = 0;
            const double x = level_ * half_swing_ + ring_[slot];
            ring_[slot] = 0.0;
            out[done++] = static_cast<float>(filter(x));
        }
        next_index_ = end;
    }
}

std::int64_t rendered_sample_count(std::int64_t end_ns, int sample_rate_hz) {
    const SamplePos end_pos = ns_to_sample_pos(end_ns, sample_rate_hz);
    return std::max<std::int64_t>(end_pos.whole + (end_pos.frac > 0.0 ? 1 : 0), 0);
}

bool render_events_in_blocks(const std::vector<SpeakerEvent>& events, std::int64_t end_ns,
                             SynthSettings settings, const SampleSink& sink) {
    SpeakerSynth synth(settings);
    const int rate = synth.settings().sample_rate_hz;
    const std::int64_t count = rendered_sample_count(end_ns, rate);
    const std::int64_t delay = SpeakerSynth::kDelayFrames;

    // Synthesiser sample k becomes output sample k - delay; rendered in
    // small blocks, so a long run needs no copy of itself.
    constexpr std::size_t kBlock = 4096;
    std::vector<float> block(kBlock, 0.0f);
    std::vector<std::int16_t> samples(kBlock, 0);
    std::int64_t rendered = 0;
    auto render_to = [&](std::int64_t index) {
        index = std::min<std::int64_t>(index, count + delay);
        while (rendered < index) {
            const std::int64_t frames =
                std::min<std::int64_t>(index - rendered, static_cast<std::int64_t>(kBlock));
            synth.render(block.data(), static_cast<std::size_t>(frames));
            std::size_t kept = 0;
            for (std::int64_t i = 0; i < frames; ++i) {
                if (rendered + i < delay) continue;
                const double v =
                    std::round(static_cast<double>(block[static_cast<std::size_t>(i)]) * 32767.0);
                samples[kept++] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
            }
            rendered += frames;
            if (kept > 0 && !sink(samples.data(), kept)) return false;
        }
        return true;
    };
    // Feed each event just before the synthesiser reaches it, so that the
    // pending queue never fills however long the list is. Rendering up to
    // the event's whole sample is safe: its edges lie at or after it.
    for (const SpeakerEvent& event : events) {
        if (!render_to(ns_to_sample_pos(event.at_ns, rate).whole)) return false;
        synth.push(event);
    }
    return render_to(count + delay);
}

std::vector<std::int16_t> render_events(const std::vector<SpeakerEvent>& events,
                                        std::int64_t end_ns, SynthSettings settings) {
    std::vector<std::int16_t> samples;
    render_events_in_blocks(events, end_ns, settings,
                            [&samples](const std::int16_t* block, std::size_t count) {
                                samples.insert(samples.end(), block, block + count);
                                return true;
                            });
    return samples;
}

}  // namespace pobo::audio
