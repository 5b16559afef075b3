#include "audio/band_limited_step.h"

#include <algorithm>
#include <cmath>

namespace pobo::audio {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The windowed-sinc impulse at x samples from its centre; cutoff as a
// fraction of the sample rate.
double impulse(double x, double cutoff, double window_beta, double inv_i0_beta) {
    const double half = BandLimitedStep::kHalfTaps;
    const double r = x / half;
    if (r <= -1.0 || r >= 1.0) return 0.0;
    const double window = bessel_i0(window_beta * std::sqrt(1.0 - r * r)) * inv_i0_beta;
    const double z = 2.0 * cutoff * x;
    const double sinc = (z == 0.0) ? 1.0 : std::sin(kPi * z) / (kPi * z);
    return 2.0 * cutoff * sinc * window;
}

}  // namespace

double bessel_i0(double x) {
    // sum of ((x/2)^k / k!)^2; converges quickly for the betas used here.
    const double q = x * x / 4.0;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 200; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

double BandLimitedStep::cutoff_hz(int sample_rate_hz) {
    return std::min(21000.0, 0.4375 * sample_rate_hz);
}

BandLimitedStep::BandLimitedStep(int sample_rate_hz) {
    const double cutoff = cutoff_hz(sample_rate_hz) / sample_rate_hz;
    const double inv_i0_beta = 1.0 / bessel_i0(kKaiserBeta);

    // The step on a grid of kPhases points per sample over [-kHalfTaps,
    // kHalfTaps], integrated segment by segment with 4-point Gauss-Legendre.
    const int points = kTaps * kPhases + 1;
    std::vector<double> step(static_cast<std::size_t>(points), 0.0);
    const double dx = 1.0 / kPhases;
    const double gl_x[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
                            0.8611363115940526};
    const double gl_w[4] = {0.3478548451374538, 0.6521451548625464, 0.6521451548625464,
                            0.3478548451374538};
    double sum = 0.0;
    for (int j = 1; j < points; ++j) {
        const double mid = -kHalfTaps + (j - 0.5) * dx;
        double segment = 0.0;
        for (int g = 0; g < 4; ++g) {
            segment +=
                gl_w[g] * impulse(mid + 0.5 * dx * gl_x[g], cutoff, kKaiserBeta, inv_i0_beta);
        }
        sum += segment * 0.5 * dx;
        step[static_cast<std::size_t>(j)] = sum;
    }
    // Normalise so that the step ends exactly at 1: after the window the
    // synthesiser carries the new level on without the table.
    for (double& s : step) s /= sum;
    max_value_ = *std::max_element(step.begin(), step.end());

    // Tap i of phase p sits at x = i + 1 - kHalfTaps - p / kPhases samples
    // from the step's centre, grid index (i + 1) * kPhases - p.
    table_.assign(static_cast<std::size_t>(kPhases + 1) * kTaps * 2, 0.0f);
    for (int p = 0; p <= kPhases; ++p) {
        for (int i = 0; i < kTaps; ++i) {
            const int j = (i + 1) * kPhases - p;
            const double value = step[static_cast<std::size_t>(j)];
            const double next = (p < kPhases) ? step[static_cast<std::size_t>(j - 1)] : value;
            float* cell = &table_[(static_cast<std::size_t>(p) * kTaps + i) * 2];
            cell[0] = static_cast<float>(value);
            cell[1] = static_cast<float>(next - value);
        }
    }
}

}  // namespace pobo::audio
