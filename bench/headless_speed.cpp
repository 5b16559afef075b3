// Headless speed: a script of 1000 random keys, one every 500 ms, through
// the whole program; prints virtual time / wall time (target: >= 1000x).
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "hosts/headless/replay.h"

// Builds a key script in memory, parses it, then times the replay alone against the virtual time
// it reports. The first argument replaces the key count; text that is no number counts as 0 and
// leaves only the idle line.
int main(int argc, char** argv) {
    const int keys = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::string pool[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
                                "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Enter", "Esc",
                                "Up", "Down", "Left", "Right", "Space", "Hash", "/", "Home", "End"};
    // The fixed seed gives the same keys on each run with the same standard library, so timings
    // can be compared.
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1);
    std::string script = "idle\n";
    std::string previous;
    for (int i = 0; i < keys; ++i) {
        std::string key = pool[pick(random)];
        // Never answer the quit question with yes.
        while (previous == "Esc" && key == "y") key = pool[pick(random)];
        script += "key " + key + "\nwait 500\n";
        // Kept after any redraw, so the next pass checks against the key really scripted.
        previous = key;
    }
    pobo::ReplayOptions options;
    options.config = pobo::ProgramConfig{"ANNA", "BEN"};
    const auto parsed = pobo::parse_script(script);
    const auto start = std::chrono::steady_clock::now();
    const pobo::ReplayResult result = pobo::run_replay(parsed, options);
    const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 1000 keys with 500 ms waits make about 500 virtual seconds, so the target allows about 0.5 s
    // of wall time.
    const double virtual_s = static_cast<double>(result.end_ns) / 1e9;
    std::printf("keys: %d, waits for a key: %llu\n%s\n", keys,
                static_cast<unsigned long long>(result.key_waits), result.end_line().c_str());
    std::printf("virtual time: %.1f s\nwall time: %.3f s\nvirtual/wall: %.0fx (target >= 1000x)\n",
                virtual_s, wall_s, virtual_s / wall_s);
    return 0;
}
