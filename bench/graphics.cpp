// Figures for the rasteriser: the host-side cost of the operations the
// pictures lean on most, and cleardevice against a plain memset of the
// framebuffer measured in the same run (target: within 3x).
#include "platform/graphics.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace pobo {
namespace {

// A machine with graphics started, current for the benchmark's lifetime.
struct Bench {
    Machine machine;
    MachineScope scope{machine};
    Bench() {
        std::int16_t driver = 0;
        std::int16_t mode = 0;
        initgraph(&driver, &mode, "");
    }
};

void BM_memset_framebuffer(benchmark::State& state) {
    Bench bench;
    std::uint8_t* pixels = bench.machine.screen.pixels.data();
    for (auto _ : state) {
        std::memset(pixels, 0, bench.machine.screen.pixels.size());
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memset_framebuffer);

void BM_cleardevice(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        cleardevice();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_cleardevice);

void BM_bar_full_screen(benchmark::State& state) {
    Bench bench;
    setfillstyle(1, 4);
    for (auto _ : state) {
        bar(0, 0, 639, 479);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_bar_full_screen);

void BM_bar_full_screen_pattern(benchmark::State& state) {
    Bench bench;
    setfillstyle(8, 4);
    for (auto _ : state) {
        bar(0, 0, 639, 479);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_bar_full_screen_pattern);

void BM_floodfill_full_screen(benchmark::State& state) {
    Bench bench;
    setfillstyle(1, 3);
    for (auto _ : state) {
        floodfill(320, 240, 12);  // no pixel of colour 12: the whole screen
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_floodfill_full_screen);

void BM_character_size_24(benchmark::State& state) {
    Bench bench;
    settextstyle(0, 0, 24);
    settextjustify(1, 1);
    for (auto _ : state) {
        outtextxy(319, 239, "W");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_character_size_24);

void BM_fillpoly_rocket(benchmark::State& state) {
    Bench bench;
    // The rocket's outline: 12 points, the first repeated at the end.
    const std::int16_t rocket[] = {160, 160, 240, 200, 480, 200, 600, 240, 480, 280, 240, 280,
                                   160, 320, 160, 300, 230, 260, 230, 220, 160, 180, 160, 160};
    setfillstyle(1, 1);
    for (auto _ : state) {
        fillpoly(12, rocket);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_fillpoly_rocket);

void BM_circles_radius_0_to_400(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        for (std::int16_t r = 0; r <= 400; r += 5) circle(319, 239, r);  // 81 circles
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_circles_radius_0_to_400);

// Remembers each benchmark's time so that the ratio can be printed after.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that piped figures stay plain text.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) real_ns_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double real_ns(const std::string& name) const {
        const auto it = real_ns_.find(name);
        return it == real_ns_.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> real_ns_;
};

}  // namespace
}  // namespace pobo

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pobo::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double clear_ns = reporter.real_ns("BM_cleardevice");
    const double memset_ns = reporter.real_ns("BM_memset_framebuffer");
    if (clear_ns > 0.0 && memset_ns > 0.0) {
        std::printf("cleardevice / memset of the framebuffer: %.2f (target: at most 3)\n",
                    clear_ns / memset_ns);
    }
    benchmark::Shutdown();
    return 0;
}
