// The band-limited step: the integral of a Kaiser-windowed sinc low-pass,
// tabulated at many sub-sample phases. Every edge of the speaker is drawn as
// one of these steps placed at its exact time, so no edge aliases.
#pragma once

#include <vector>

namespace pobo::audio {

class BandLimitedStep {
public:
    // The step rises over kTaps samples, centred kHalfTaps samples after the
    // edge: the synthesiser's output lags the timeline by kHalfTaps samples.
    static constexpr int kHalfTaps = 24;
    static constexpr int kTaps = 2 * kHalfTaps;
    // Table phases per sample; values between phases are interpolated.
    static constexpr int kPhases = 512;
    // Kaiser beta ~10 gives a stopband near -100 dB; with 48 taps the
    // transition is ~0.135 of the sample rate wide (6.5 kHz at 48 kHz).
    static constexpr double kKaiserBeta = 10.0;

    explicit BandLimitedStep(int sample_rate_hz);

    // -6 dB point of the low-pass: 21 kHz at 48 kHz and above, so the
    // stopband starts just above 24 kHz; 0.4375 of the rate below 48 kHz.
    static double cutoff_hz(int sample_rate_hz);

    // Step values (value, difference to the next phase) for the kTaps output
    // samples following an edge that lies phase / kPhases of a sample after a
    // sample instant. Tap i is the output sample edge_whole + 1 + i.
    const float* row(int phase) const {
        return &table_[static_cast<std::size_t>(phase) * kTaps * 2];
    }

    // The step's largest value (its overshoot above 1).
    double max_value() const { return max_value_; }

private:
    std::vector<float> table_;
    double max_value_ = 1.0;
};

// I0, the modified Bessel function of the first kind, by its power series.
double bessel_i0(double x);

}  // namespace pobo::audio
