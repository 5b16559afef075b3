// The live benchmark's figures: CPU shares, percentiles, printed lines.
#pragma once

#include <vector>

#include "live/x_session.h"

namespace pobo::live {

struct CpuShare {
    double percent_ticks = 0;  // from /proc/PID/stat
    double percent_ns = 0;     // from schedstat
    double seconds = 0;
};

// The toy's CPU over the next seconds (it sleeps meanwhile).
CpuShare measure_cpu(Toy& toy, double seconds);
void print_cpu(const char* what, const CpuShare& share, const char* target);
// The p-th percentile (0-100) of values, interpolated.
double percentile(std::vector<double> values, double p);
void print_latencies(const char* what, const std::vector<double>& ms, const char* extra);

}  // namespace pobo::live
