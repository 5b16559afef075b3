// Figures for the PC-speaker synthesiser, each printed next to its target:
//   M1 worst alias of steady tones, relative to the fundamental;
//   M2 what is left in band of a 30594 Hz tone (divisor 39);
//   M3 the twitter tune against a direct evaluation of the same band-limited
//      steps (filters off in both);
//   M4 edge times against exact arithmetic, and block-size independence;
//   render speed and the share of a core the live 48 kHz path costs.
// Live timing under a real audio driver is for the SDL host to measure: it
// reads SpeakerSynth::late_events() / worst_lateness_ns() after a run, and
// adds SpeakerSynth::kDelayFrames to its buffer latency.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "audio/band_limited_step.h"
#include "audio/edge_schedule.h"
#include "audio/speaker_synth.h"

namespace pobo {

namespace {

using audio::BandLimitedStep;
using audio::SpeakerEvent;
using audio::SpeakerSynth;
using audio::SynthSettings;

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr std::int64_t kNsPerMs = 1000000;
// Length of one timer tick in ns. Divisor 39 giving 30594 Hz puts the clock near 1.193 MHz, so a
// tick is about 838 ns.
constexpr double kTickNs = 1e9 / audio::kPitClockHz;

// The division truncates, so the tone is at or slightly above the request: 30000 Hz gives 39,
// which sounds at 30594 Hz. The frequency must be above zero, and high enough for the quotient to
// fit 16 bits.
std::uint16_t divisor_for(int freq_hz) {
    return static_cast<std::uint16_t>(audio::kPitClockHz / static_cast<std::uint32_t>(freq_hz));
}

// Takes a ratio of powers, hence the factor 10; amplitudes need 20. The floor turns a ratio of
// zero into -3000 dB instead of minus infinity.
double db(double ratio) {
    return 10.0 * std::log10(std::max(ratio, 1e-300));
}

// ---------------------------------------------------------------- spectra

void fft(std::vector<std::complex<double>>& a) {
    // In-place forward transform, radix 2: the length must be a power of two. The input is first
    // put in bit-reversed order, then merged in passes of doubling length.
    const std::size_t n = a.size();
    // j counts in step with i but with its bits reversed, the carry running from the top bit down.
    // For n = 8, i = 1, 2, 3, 4 gives j = 4, 2, 6, 1. Swapping only when i < j exchanges each pair
    // once; without that test a second swap would undo the first.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins two neighbouring transforms of len / 2 into one of len. The sum goes to the
    // lower half and the difference to the upper half, so no second array is needed.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * kPi / static_cast<double>(len);
        for (std::size_t start = 0; start < n; start += len) {
            for (std::size_t k = 0; k < len / 2; ++k) {
                // Twiddles computed directly, not by recurrence: no drift.
                const std::complex<double> w(std::cos(angle * k), std::sin(angle * k));
                const std::complex<double> u = a[start + k];
                const std::complex<double> v = a[start + k + len / 2] * w;
                a[start + k] = u + v;
                a[start + k + len / 2] = u - v;
            }
        }
    }
}

// Sums the power series of the Bessel function I0. Term k is the one before it times (x * x / 4) /
// (k * k), which avoids large powers and factorials. It stops when a term no longer matters at
// long double precision.
double bessel_i0_long(double x) {
    long double q = static_cast<long double>(x) * x / 4.0L;
    long double term = 1.0L;
    long double sum = 1.0L;
    for (int k = 1; k < 500; ++k) {
        term *= q / (static_cast<long double>(k) * k);
        sum += term;
        if (term < sum * 1e-20L) break;
    }
    return static_cast<double>(sum);
}

// Power spectrum (bins 0..n/2) of a Kaiser-windowed block; bin powers are
// scaled so that a full-scale sine at a bin centre reads 1 (0 dBFS).
struct Spectrum {
    std::vector<double> power;
    double bin_hz = 0.0;
};

// The length of x must be a power of two, as fft needs, and at least 2, because the window
// position divides by n - 1.
Spectrum spectrum_of(const std::vector<float>& x, double beta) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    double window_sum = 0.0;
    const double i0_beta = bessel_i0_long(beta);
    for (std::size_t i = 0; i < n; ++i) {
        // r runs from -1 at the first sample to 1 at the last, and the window peaks between them
        // at r = 0. The max in the next line keeps rounding from putting a negative number under
        // the root.
        const double r = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
        const double w = bessel_i0_long(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0_beta;
        window_sum += w;
        a[i] = std::complex<double>(x[i] * w, 0.0);
    }
    fft(a);
    Spectrum s;
    s.bin_hz = static_cast<double>(kRate) / static_cast<double>(n);
    s.power.resize(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        // A real sine splits its amplitude between a positive and a negative frequency, hence the
        // 2. Dividing by the window's sum undoes the level the window takes away. Bins 0 and n / 2
        // have no such partner, but both lie outside the 20 Hz to 20 kHz that the callers look at.
        const double amplitude = 2.0 * std::abs(a[k]) / window_sum;
        s.power[k] = amplitude * amplitude;
    }
    return s;
}

// 131072 samples are 2.73 s at 48 kHz, which makes a bin 0.366 Hz wide. The guard of 10 bins on
// each side of a harmonic is then about 3.7 Hz.
constexpr std::size_t kFftSize = 1 << 17;
constexpr double kFftBeta = 20.0;
// Kaiser beta 20: main lobe half width ~ sqrt(1 + (beta/pi)^2) = 6.4 bins.
constexpr double kLobeBins = 10.0;

// One synthesiser renders both parts, so the returned block carries on where the discarded
// settling time ends. With settle_s at 0 nothing is discarded and the block holds the onset of the
// tone.
std::vector<float> render_tone(std::uint16_t divisor, double settle_s, std::size_t frames,
                               SynthSettings settings = {}) {
    SpeakerSynth synth(settings);
    synth.push(SpeakerEvent{0, divisor});
    std::vector<float> skip(static_cast<std::size_t>(settle_s * kRate));
    synth.render(skip.data(), skip.size());
    std::vector<float> out(frames);
    synth.render(out.data(), frames);
    return out;
}

struct AliasFigure {
    // Lower than what a real measurement is expected to give, so the first bin examined normally
    // replaces it.
    double worst_db = -400.0;
    double at_hz = 0.0;
};

// Worst component in 20 Hz..20 kHz away from every harmonic, in dB relative
// to the fundamental.
AliasFigure worst_alias_of(const std::vector<float>& tone, std::uint16_t divisor) {
    // Uses the pitch the divisor really gives, not the one requested; otherwise the harmonics
    // would be looked for in the wrong places and counted as aliases.
    const double f0 = static_cast<double>(audio::kPitClockHz) / divisor;
    const Spectrum s = spectrum_of(tone, kFftBeta);
    // The fundamental must lie more than three bins above zero and below half the sample rate,
    // since the search runs from centre - 3 to centre + 3 without a bounds check. It takes the
    // largest of the seven bins because a tone seldom falls exactly on a bin centre.
    const std::size_t centre = static_cast<std::size_t>(std::lround(f0 / s.bin_hz));
    double fundamental = 0.0;
    for (std::size_t k = centre - 3; k <= centre + 3; ++k)
        fundamental = std::max(fundamental, s.power[k]);
    AliasFigure figure;
    for (std::size_t k = 0; k < s.power.size(); ++k) {
        const double f = static_cast<double>(k) * s.bin_hz;
        if (f < 20.0 || f > 20000.0) continue;
        // Below half the fundamental the rounding gives 0, which is no harmonic, so the distance
        // is then measured to the fundamental itself.
        const double harmonic = std::max(1.0, std::round(f / f0));
        // Leaves out the window's main lobe around each true harmonic. What remains is noise or
        // folded harmonics: one at 28.5 kHz, for example, would turn up at 48 - 28.5 = 19.5 kHz.
        if (std::fabs(f - harmonic * f0) <= kLobeBins * s.bin_hz) continue;
        const double rel = db(s.power[k] / fundamental);
        if (rel > figure.worst_db) {
            figure.worst_db = rel;
            figure.at_hz = f;
        }
    }
    return figure;
}

AliasFigure worst_alias(std::uint16_t divisor) {
    // The second of settling keeps the onset of the tone out of the spectrum.
    return worst_alias_of(render_tone(divisor, 1.0, kFftSize), divisor);
}

// The same tone by plain point sampling (the level at each sample instant),
// to show what the measurement sees without band-limiting.
std::vector<float> point_sampled_tone(std::uint16_t divisor, std::size_t frames) {
    std::vector<float> out(frames);
    // Rounded up, so an odd divisor is high one tick longer than it is low: 209 gives 105 high and
    // 104 low.
    const std::int64_t high_ticks = (divisor + 1) / 2;
    for (std::size_t n = 0; n < frames; ++n) {
        const std::int64_t ticks = static_cast<std::int64_t>(n) * audio::kPitClockHz / kRate;
        // The size of the swing doesn't matter here, because worst_alias_of reports relative to
        // the fundamental.
        out[n] = (ticks % divisor < high_ticks) ? 0.25f : -0.25f;
    }
    return out;
}

// ------------------------------------------------ exact edges and reference

// An edge as exact arithmetic gives it: sample position whole + num / den.
struct ExactEdge {
    // The fraction num / den stays in 0 up to but not including 1, which lets exact_less compare
    // the whole parts first.
    std::int64_t whole = 0;
    __int128 num = 0;
    __int128 den = 1;
    // The level after the edge: 1 high, -1 low, 0 silent. delta is the change that led to it, 1 or
    // 2 in size.
    int level = 0;
    int delta = 0;
    long double pos() const {
        return static_cast<long double>(whole) +
               static_cast<long double>(num) / static_cast<long double>(den);
    }
};

// Time at_ns + ticks timer ticks, in samples: rate * (at_ns * P + ticks * 1e9)
// / (1e9 * P), P the timer clock.
ExactEdge exact_position(std::int64_t at_ns, std::int64_t ticks) {
    // 128 bits are needed: at 10 h, 3.6e13 ns times the clock times 48000 is about 2e24, far
    // beyond 64 bits. Times and ticks must not be negative, because the division below truncates
    // towards zero and would leave a negative remainder.
    const __int128 pit = audio::kPitClockHz;
    const __int128 den = static_cast<__int128>(1000000000) * pit;
    const __int128 num = static_cast<__int128>(kRate) * (static_cast<__int128>(at_ns) * pit +
                                                         static_cast<__int128>(ticks) * 1000000000);
    ExactEdge e;
    e.whole = static_cast<std::int64_t>(num / den);
    e.num = num % den;
    e.den = den;
    return e;
}

// Compares the fractions by cross-multiplying, so nothing is rounded. With denominators near
// 1.2e15 the products stay near 1.4e30, well within 128 bits.
bool exact_less(const ExactEdge& a, const ExactEdge& b) {
    if (a.whole != b.whole) return a.whole < b.whole;
    return a.num * b.den < b.num * a.den;
}

// The speaker's timeline written out from its definition: each event
// restarts the wave (high first), high for ceil(d/2) ticks, low for the
// rest; the next event cuts it; only changes of level are edges.
std::vector<ExactEdge> exact_edges(const std::vector<SpeakerEvent>& events, std::int64_t end_ns) {
    // The events must be in order of time, since each one ends where the next begins. The level
    // carries over from event to event, which is how an edge is told from a mere restart.
    std::vector<ExactEdge> edges;
    int level = 0;
    const ExactEdge end = exact_position(end_ns, 0);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const SpeakerEvent& ev = events[i];
        const ExactEdge stop =
            (i + 1 < events.size()) ? exact_position(events[i + 1].at_ns, 0) : end;
        // A silence makes an edge only if the speaker was high or low before it. Silence after
        // silence adds nothing.
        if (ev.divisor == 0) {
            ExactEdge e = exact_position(ev.at_ns, 0);
            if (level != 0 && exact_less(e, end)) {
                e.level = 0;
                e.delta = -level;
                edges.push_back(e);
            }
            level = 0;
            continue;
        }
        const std::int64_t d = ev.divisor;
        for (std::int64_t j = 0;; ++j) {
            // Half-wave j starts after j / 2 full periods, plus the high part if j is odd. For d =
            // 5 the starts are at ticks 0, 3, 5, 8, 10. Each is computed from the event's own
            // start, so no error builds up.
            const std::int64_t ticks = (j / 2) * d + (j % 2) * ((d + 1) / 2);
            ExactEdge e = exact_position(ev.at_ns, ticks);
            // An edge exactly at the stop belongs to the next event, or lies outside the range
            // asked for.
            if (!exact_less(e, stop)) break;
            const int new_level = (j % 2 == 0) ? 1 : -1;
            // A tone that restarts while the wave is already high has no edge at its start; its
            // first one is the fall after the high part.
            if (new_level != level) {
                e.level = new_level;
                e.delta = new_level - level;
                edges.push_back(e);
                level = new_level;
            }
            // With divisor 1 the high part is (1 + 1) / 2 = 1 tick, the full period, so there is
            // no low part and the level stays high until the next event.
            if (d == 1) break;
        }
    }
    return edges;
}

// The band-limited step of the synthesiser's filter, evaluated directly:
// S(x) = 1/2 + I(x) / (2 I(D)), I(x) the integral of the windowed sinc from
// 0 to x, by 8-point Gauss-Legendre on each whole sample and the last part.
class DirectStep {
public:
    // Stores running sums: entry k is the integral from 0 to k, starting with 0 for k = 0. A
    // lookup then has to integrate only the last, partial sample. The final entry is I(D), the
    // scale that makes the step end at exactly 1.
    DirectStep() {
        unit_integrals_.push_back(0.0L);
        for (int k = 0; k < BandLimitedStep::kHalfTaps; ++k) {
            unit_integrals_.push_back(unit_integrals_.back() + integrate(k, k + 1));
        }
        total_ = unit_integrals_.back();
    }

    long double operator()(long double x) const {
        const long double half = BandLimitedStep::kHalfTaps;
        if (x <= -half) return 0.0L;
        if (x >= half) return 1.0L;
        const long double ax = std::fabs(x);
        // |x| is below kHalfTaps here, so k is a valid index. For x = -2.3 the sum is entry 2 plus
        // the integral from 2 to 2.3.
        const int k = static_cast<int>(ax);
        const long double part = unit_integrals_[static_cast<std::size_t>(k)] + integrate(k, ax);
        // The impulse is symmetrical about 0, so its integral only changes sign with x. That gives
        // S(0) = 1/2 and S(-x) = 1 - S(x).
        const long double signed_part = (x < 0) ? -part : part;
        return 0.5L + signed_part / (2.0L * total_);
    }

private:
    static long double impulse(long double x) {
        const long double half = BandLimitedStep::kHalfTaps;
        // The cut-off as a fraction of the sample rate, because x is counted in samples.
        const long double cutoff =
            static_cast<long double>(BandLimitedStep::cutoff_hz(kRate)) / kRate;
        const long double r = x / half;
        if (r <= -1.0L || r >= 1.0L) return 0.0L;
        const long double w =
            static_cast<long double>(bessel_i0_long(BandLimitedStep::kKaiserBeta *
                                                    std::sqrt(static_cast<double>(1.0L - r * r)))) /
            static_cast<long double>(bessel_i0_long(BandLimitedStep::kKaiserBeta));
        const long double z = 2.0L * cutoff * x;
        const long double pi = 3.141592653589793238462643383279502884L;
        // At z = 0 the quotient would be 0 / 0; its limit is 1.
        const long double sinc = (z == 0.0L) ? 1.0L : std::sin(pi * z) / (pi * z);
        return 2.0L * cutoff * sinc * w;
    }

    // The nodes and weights are for the range -1 to 1, so they are moved to the middle of a..b and
    // scaled by half its width. The callers keep the range to one sample at most, where eight
    // points follow the smooth curve closely. An empty range gives 0.
    static long double integrate(long double a, long double b) {
        static const long double xs[8] = {-0.960289856497536231684L, -0.796666477413626739592L,
                                          -0.525532409916328985818L, -0.183434642495649804939L,
                                          0.183434642495649804939L,  0.525532409916328985818L,
                                          0.796666477413626739592L,  0.960289856497536231684L};
        static const long double ws[8] = {0.101228536290376259153L, 0.222381034453374470544L,
                                          0.313706645877887287338L, 0.362683783378361982965L,
                                          0.362683783378361982965L, 0.313706645877887287338L,
                                          0.222381034453374470544L, 0.101228536290376259153L};
        const long double mid = 0.5L * (a + b);
        const long double half = 0.5L * (b - a);
        long double sum = 0.0L;
        for (int i = 0; i < 8; ++i) sum += ws[i] * impulse(mid + half * xs[i]);
        return sum * half;
    }

    // Integrals from 0 to k for k = 0 to kHalfTaps, hence one entry more than there are whole
    // samples.
    std::vector<long double> unit_integrals_;
    long double total_ = 1.0L;
};

// The output sample n of the synthesiser (filters off), computed directly:
// the sum of every edge's step at n, with the step's delay.
std::vector<double> direct_render(const std::vector<ExactEdge>& edges, std::size_t frames,
                                  double half_swing) {
    const DirectStep step;
    const long double half = BandLimitedStep::kHalfTaps;
    std::vector<double> out(frames, 0.0);
    std::size_t first_open = 0;  // edges before it have finished their steps
    int settled_level = 0;
    for (std::size_t n = 0; n < frames; ++n) {
        // The step is centred on its edge and starts kHalfTaps samples before it, so the output
        // runs that much late. An edge at position 100 is half done at sample 100 + kHalfTaps.
        const long double centre = static_cast<long double>(n) - half;  // timeline position
        // The edges are in ascending order, so the finished ones form a prefix and are passed
        // once. Taking the edge's own level, not a sum of deltas, means that old edges leave no
        // rounding error behind.
        while (first_open < edges.size() && edges[first_open].pos() + half <= centre) {
            settled_level = edges[first_open].level;
            ++first_open;
        }
        long double y = settled_level;
        for (std::size_t k = first_open; k < edges.size(); ++k) {
            const long double x = centre - edges[k].pos();
            // This edge has not begun to act on the sample, and the later ones can't have either.
            if (x <= -half) break;
            y += edges[k].delta * step(x);
        }
        out[n] = static_cast<double>(y) * half_swing;
    }
    return out;
}

// Seven rising steps of 1 ms for each repeat, closed by a silence. Callers rely on that last
// event: they take its time as the end of the tune. Twenty repeats from 0 put it at 140 ms.
std::vector<SpeakerEvent> twitter_events(int repeats, std::int64_t start_ns) {
    const int steps_hz[7] = {5700, 7200, 8700, 10200, 11700, 13200, 14700};
    std::vector<SpeakerEvent> events;
    std::int64_t t = start_ns;
    for (int r = 0; r < repeats; ++r) {
        for (int f : steps_hz) {
            events.push_back(SpeakerEvent{t, divisor_for(f)});
            t += kNsPerMs;
        }
    }
    events.push_back(SpeakerEvent{t, 0});
    return events;
}

// All events are pushed before the first block, so the block size is the only thing that differs
// between two calls with the same events. It must not be 0, or the loop would not advance.
std::vector<float> render_with_blocks(const std::vector<SpeakerEvent>& events, std::size_t frames,
                                      std::size_t block, SynthSettings settings = {}) {
    SpeakerSynth synth(settings);
    for (const SpeakerEvent& e : events) synth.push(e);
    std::vector<float> out(frames);
    for (std::size_t done = 0; done < frames; done += block) {
        // The last block may be short: 24000 frames in blocks of 4096 leave 3520 for the sixth.
        synth.render(&out[done], std::min(block, frames - done));
    }
    return out;
}

// The test signal must be at least as long as the reference. Both sums are energies, which suits
// db. A perfect match divides by zero and prints as infinity.
double snr_db(const std::vector<double>& reference, const std::vector<double>& test) {
    double signal = 0.0;
    double noise = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        signal += reference[i] * reference[i];
        noise += (test[i] - reference[i]) * (test[i] - reference[i]);
    }
    return db(signal / noise);
}

// Processor time used by this process, so time spent waiting while other programs run doesn't
// lower the speed figure.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Renders like the live callback: 256-frame blocks, each event pushed just
// before the block that reaches it. Returns seconds of audio per CPU second.
double render_speed(const std::vector<SpeakerEvent>& events, double seconds) {
    constexpr std::size_t kBlock = 256;
    SpeakerSynth synth;
    std::vector<float> out(kBlock);
    // Whole blocks only; a remainder is dropped. Sixty seconds are 2880000 frames, exactly 11250
    // blocks.
    const std::size_t blocks = static_cast<std::size_t>(seconds * kRate) / kBlock;
    std::size_t next = 0;
    double sink = 0.0;
    const double start = cpu_seconds();
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::int64_t block_end_ns =
            audio::sample_index_to_ns_ceil(static_cast<std::int64_t>((b + 1) * kBlock), kRate);
        // The comparison is strict: an event exactly at the end of this block is pushed with the
        // next one.
        while (next < events.size() && events[next].at_ns < block_end_ns)
            synth.push(events[next++]);
        synth.render(out.data(), kBlock);
        sink += out[b % kBlock];
    }
    const double used = cpu_seconds() - start;
    if (sink == 12345.678) std::printf(" ");  // keeps the renders from being optimised away
    // Audio seconds are taken from the frames really rendered, not from the seconds asked for.
    return static_cast<double>(blocks * kBlock) / kRate / used;
}

void print_m1() {
    std::printf(
        "M1 steady tones: worst alias in 20 Hz-20 kHz, relative to the fundamental "
        "(target <= -80 dB)\n");
    // The lowest and the highest step of the twitter tune.
    for (int f : {5700, 14700}) {
        const std::uint16_t d = divisor_for(f);
        const AliasFigure a = worst_alias(d);
        std::printf("   request %5d Hz (divisor %3u, %8.2f Hz): %7.1f dB at %7.1f Hz\n", f, d,
                    static_cast<double>(audio::kPitClockHz) / d, a.worst_db, a.at_hz);
    }
    const std::uint16_t d5700 = divisor_for(5700);
    std::printf("   (for comparison, 5700 Hz by plain point sampling: %.1f dB)\n",
                worst_alias_of(point_sampled_tone(d5700, kFftSize), d5700).worst_db);
    // Sweep: 61 divisors, tones spaced evenly in log frequency from 50 Hz to 20 kHz.
    AliasFigure worst;
    std::uint16_t worst_divisor = 0;
    for (int i = 0; i <= 60; ++i) {
        // Each step multiplies the frequency by 400^(1/60), about 1.105. i = 0 gives 50 Hz, 30
        // gives 1000 Hz and 60 gives 20000 Hz.
        const double f = 50.0 * std::pow(20000.0 / 50.0, i / 60.0);
        // Rounded up, unlike divisor_for, so the tone never exceeds the request. At 20 kHz this
        // gives 60, about 19.9 kHz; truncating to 59 would put the fundamental at 20.2 kHz,
        // outside the measured band.
        const std::uint16_t d =
            static_cast<std::uint16_t>(std::ceil(static_cast<double>(audio::kPitClockHz) / f));
        const AliasFigure a = worst_alias(d);
        if (a.worst_db > worst.worst_db) {
            worst = a;
            worst_divisor = d;
        }
    }
    std::printf(
        "   sweep of 61 divisors, 50 Hz..20 kHz: worst %7.1f dB (divisor %u, %.1f Hz; "
        "at %.1f Hz)\n",
        worst.worst_db, worst_divisor, static_cast<double>(audio::kPitClockHz) / worst_divisor,
        worst.at_hz);
}

void print_m2() {
    // This tone lies above half the sample rate and would fold to 48000 - 30594 = 17406 Hz if
    // nothing removed it. With no fundamental in band to compare against, the level is given in
    // dBFS.
    const std::uint16_t d = 39;
    const Spectrum s = spectrum_of(render_tone(d, 1.0, kFftSize), kFftBeta);
    double worst = 0.0;
    double at_hz = 0.0;
    for (std::size_t k = 0; k < s.power.size(); ++k) {
        const double f = static_cast<double>(k) * s.bin_hz;
        if (f < 20.0 || f > 20000.0) continue;
        if (s.power[k] > worst) {
            worst = s.power[k];
            at_hz = f;
        }
    }
    // The onset: the first 50 ms after the tone starts from silence.
    const std::vector<float> onset = render_tone(d, 0.0, kRate / 20);
    // A peak of samples is an amplitude, so it is converted below with a factor of 20 and not
    // through db.
    double onset_peak = 0.0;
    for (float v : onset) onset_peak = std::max(onset_peak, static_cast<double>(std::fabs(v)));
    std::printf(
        "M2 request of 30000 Hz (divisor 39, %.0f Hz): worst in-band component %.1f dBFS "
        "at %.0f Hz (target <= -80 dBFS)\n",
        static_cast<double>(audio::kPitClockHz) / d, db(worst), at_hz);
    std::printf(
        "   (for information: started from silence it gives one tick, like any wave "
        "switched on, peak %.1f dBFS)\n",
        20.0 * std::log10(std::max(onset_peak, 1e-300)));
}

void print_m3() {
    const std::vector<SpeakerEvent> events = twitter_events(20, 0);
    const std::int64_t end_ns = events.back().at_ns + 20 * kNsPerMs;
    // The tune ends at 140 ms and 20 ms of silence follow: 160000 us * 48000 / 1000000 = 7680
    // frames.
    const std::size_t frames = static_cast<std::size_t>(end_ns / 1000 * kRate / 1000000);
    SynthSettings raw;
    raw.dc_blocker = false;
    raw.cone_filter = false;
    // Renders nothing; it is there to give the output swing for these settings, so that the
    // reference has the same scale.
    SpeakerSynth probe(raw);
    const std::vector<double> reference =
        direct_render(exact_edges(events, end_ns), frames, probe.half_swing());
    const std::vector<float> out = render_with_blocks(events, frames, 256, raw);
    const std::vector<double> test(out.begin(), out.end());
    std::printf(
        "M3 twitter tune (20 x 7 steps of 1 ms, then silence), filters off, against the "
        "same steps evaluated directly: SNR %.1f dB (target >= 80 dB)\n",
        snr_db(reference, test));

    // The same through the 16-bit path of the WAV output (delay taken out).
    const std::vector<std::int16_t> wav = audio::render_events(events, end_ns, raw);
    const std::size_t delay = SpeakerSynth::kDelayFrames;
    std::vector<double> ref16;
    std::vector<double> test16;
    // The WAV samples have the step delay removed while the reference still has it, so wav[n]
    // pairs with reference[n + delay]. Without the shift the comparison would measure the offset,
    // not the error.
    for (std::size_t n = 0; n + delay < reference.size() && n < wav.size(); ++n) {
        ref16.push_back(reference[n + delay]);
        test16.push_back(wav[n] / 32767.0);
    }
    std::printf("   (for information: the 16-bit WAV path, quantisation included: SNR %.1f dB)\n",
                snr_db(ref16, test16));
}

void print_m4() {
    // Edge times: the twitter tune, and random events far into a long run.
    std::vector<std::vector<SpeakerEvent>> lists;
    lists.push_back(twitter_events(20, 0));
    std::mt19937_64 rng(20240501);
    // The second base is 3.6e13 ns, or 10 h. Positions there are near sample 1.7e9, where a loss
    // of precision over time would show.
    for (std::int64_t base_ns : {std::int64_t{0}, std::int64_t{36} * 1000000000000}) {
        std::vector<SpeakerEvent> events;
        // The offset of 12345 ns is about 0.59 of a sample, so the list does not begin on a sample
        // boundary.
        std::int64_t t = base_ns + 12345;
        for (int i = 0; i < 2000; ++i) {
            t += static_cast<std::int64_t>(rng() % 5000000);  // up to 5 ms apart, any ns
            // Silence one time in five, else tones log-uniform from 18 Hz to 33 kHz.
            const double u = static_cast<double>(rng() % 1000000) / 1e6;
            const std::uint16_t d =
                (rng() % 5 == 0) ? 0
                                 : static_cast<std::uint16_t>(
                                       std::exp(std::log(36.0) + u * std::log(65535.0 / 36.0)));
            events.push_back(SpeakerEvent{t, d});
        }
        lists.push_back(events);
    }
    double worst_ns = 0.0;
    std::size_t edge_count = 0;
    bool same_edges = true;
    for (const auto& events : lists) {
        const std::int64_t end_ns = events.back().at_ns + 10 * kNsPerMs;
        const std::vector<ExactEdge> exact = exact_edges(events, end_ns);
        audio::EdgeTimeline timeline(kRate, events.size() + 1);
        for (const SpeakerEvent& e : events) timeline.push(e, 0);
        // The timeline is asked for edges by whole samples, so the part of a sample between
        // end_index and end_ns is left out of the comparison.
        const std::int64_t end_index = exact_position(end_ns, 0).whole;
        audio::SpeakerEdge edge{};
        std::size_t k = 0;
        // Walks both lists in step. The first missing partner or different level ends the walk,
        // because after it the pairs would no longer belong together and their time errors would
        // mean nothing.
        while (timeline.next_edge_before(end_index, edge)) {
            // Exact edges past end_index's start but before end_ns are not asked for.
            if (k >= exact.size() || exact[k].level != edge.level) {
                same_edges = false;
                break;
            }
            // The whole parts are subtracted as integers first. Adding the fraction to a position
            // in the billions before subtracting would cost it precision.
            const long double err_samples =
                (static_cast<long double>(edge.pos.whole - exact[k].whole) + edge.pos.frac) -
                static_cast<long double>(exact[k].num) / static_cast<long double>(exact[k].den);
            // One sample is 1e9 / 48000, about 20833 ns.
            worst_ns =
                std::max(worst_ns, static_cast<double>(std::fabs(err_samples)) * 1e9 / kRate);
            ++k;
        }
        while (k < exact.size() && exact[k].whole >= end_index) ++k;
        // Exact edges still left here come before end_index, so the timeline did not produce them.
        if (k != exact.size()) same_edges = false;
        edge_count += k;
    }
    std::printf(
        "M4 timing: %zu edges (twitter, 2 x 2000 random events at 0 h and 10 h): "
        "%s, worst error %.3g ns (target <= one tick, %.1f ns)\n",
        edge_count, same_edges ? "same edges as exact arithmetic" : "EDGES DIFFER", worst_ns,
        kTickNs);

    // Block sizes: a tune with tones, silence and a 30 kHz step.
    std::vector<SpeakerEvent> events = twitter_events(20, 3 * kNsPerMs);
    // The tune ends at 143 ms; 100 Hz follows at 153 ms, divisor 39 at 203 ms and silence at 223
    // ms. The rest of the half second covers the decay after the last edge.
    events.push_back(SpeakerEvent{events.back().at_ns + 10 * kNsPerMs, divisor_for(100)});
    events.push_back(SpeakerEvent{events.back().at_ns + 50 * kNsPerMs, 39});
    events.push_back(SpeakerEvent{events.back().at_ns + 20 * kNsPerMs, 0});
    const std::size_t frames = kRate / 2;
    const std::vector<float> whole = render_with_blocks(events, frames, frames);
    std::printf("   render block size vs one single block of %zu frames:", frames);
    bool all_same = true;
    for (std::size_t block : {64, 256, 1000, 4096}) {
        const std::vector<float> split = render_with_blocks(events, frames, block);
        // Compares bits, not values, so even 0 against -0 counts as a difference.
        const bool same = std::memcmp(split.data(), whole.data(), frames * sizeof(float)) == 0;
        all_same = all_same && same;
        std::printf(" %zu %s;", block, same ? "identical" : "DIFFERENT");
    }
    std::printf(" (target: bit-identical) %s\n", all_same ? "ok" : "FAILED");
}

void print_speed() {
    const double seconds = 60.0;
    // Busy: the twitter tune over and over, ~30 edges per ms at its top.
    const std::vector<SpeakerEvent> busy = twitter_events(static_cast<int>(seconds * 1000 / 7), 0);
    const double busy_speed = render_speed(busy, seconds);
    const double tone_speed = render_speed({SpeakerEvent{0, divisor_for(1000)}}, seconds);
    const double high_speed = render_speed({SpeakerEvent{0, divisor_for(14700)}}, seconds);
    // With no events at all, this measures what the synthesiser costs when idle.
    const double silent_speed = render_speed({}, seconds);
    std::printf(
        "Render speed (s of audio per CPU s, 256-frame blocks; live 48 kHz share of a "
        "core, target < 2%%):\n");
    // The share is the inverse of the speed: 2000 x is 0.05 % of a core, and the 2 % target
    // corresponds to 50 x.
    std::printf("   twitter tune  %9.0f x  -> %.3f %% of a core\n", busy_speed, 100.0 / busy_speed);
    std::printf("   1000 Hz tone  %9.0f x  -> %.3f %% of a core\n", tone_speed, 100.0 / tone_speed);
    std::printf("   14700 Hz tone %9.0f x  -> %.3f %% of a core\n", high_speed, 100.0 / high_speed);
    std::printf("   silence       %9.0f x  -> %.3f %% of a core\n", silent_speed,
                100.0 / silent_speed);
}

}  // namespace

int run_speaker_bench() {
    std::printf(
        "PC-speaker synthesiser at %d Hz: %d-tap Kaiser-windowed sinc step (beta %.0f, "
        "cut-off %.0f Hz), %d phases, output delay %d frames\n",
        kRate, BandLimitedStep::kTaps, BandLimitedStep::kKaiserBeta,
        BandLimitedStep::cutoff_hz(kRate), BandLimitedStep::kPhases, SpeakerSynth::kDelayFrames);
    print_m1();
    print_m2();
    print_m3();
    print_m4();
    print_speed();
    std::printf(
        "M5 live: measured by the SDL host (SpeakerSynth::late_events(), "
        "worst_lateness_ns(); latency = buffer + %d frames of step delay)\n",
        SpeakerSynth::kDelayFrames);
    // The status doesn't depend on the figures; a missed target shows only in the printed text.
    return 0;
}

}  // namespace pobo

int main() {
    return pobo::run_speaker_bench();
}
