/*
 * Turns raw readings into printed figures: CPU counters read on both sides of a sleep become
 * shares of one core, and latency samples become percentiles. print_latencies handles an empty
 * list itself, because percentile needs at least one value.
 */
#include "live/figures.h"

#include <algorithm>
#include <cstdio>

namespace pobo::live {

CpuShare measure_cpu(Toy& toy, double seconds) {
    const long hz = sysconf(_SC_CLK_TCK);
    const long ticks0 = toy.cpu_ticks();
    const std::int64_t ns0 = toy.cpu_ns();
    const auto t0 = Clock::now();
    sleep_ms(seconds * 1000);
    const long ticks1 = toy.cpu_ticks();
    const std::int64_t ns1 = toy.cpu_ns();
    // Measured, not taken from the argument: a sleep that overruns would inflate the share.
    const double wall_s = ms_between(t0, Clock::now()) / 1000;
    CpuShare share;
    share.seconds = wall_s;
    // At 100 ticks a second, one tick in 10 s is already 0.1 %.
    share.percent_ticks =
        100.0 * static_cast<double>(ticks1 - ticks0) / static_cast<double>(hz) / wall_s;
    share.percent_ns = 100.0 * static_cast<double>(ns1 - ns0) / 1e9 / wall_s;
    return share;
}

void print_cpu(const char* what, const CpuShare& share, const char* target) {
    std::printf("%-36s %6.2f %% of a core over %.1f s (schedstat %.3f %%)   target %s\n", what,
                share.percent_ticks, share.seconds, share.percent_ns, target);
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    // Four values at p = 95 give rank 2.85: 85 % of the way from the third to the fourth.
    const double rank = p / 100.0 * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(rank);
    // At p = 100 low is the last index; the clamp keeps high in range.
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

void print_latencies(const char* what, const std::vector<double>& ms, const char* extra) {
    if (ms.empty()) {
        std::printf("%-44s no sound heard\n", what);
        return;
    }
    std::printf("%-44s median %.1f ms, 95th percentile %.1f ms, max %.1f ms over %zu keys%s\n",
                what, percentile(ms, 50), percentile(ms, 95), percentile(ms, 100), ms.size(),
                extra);
}

}  // namespace pobo::live
