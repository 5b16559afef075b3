// Soak: a day of virtual time of toddler-like input across every key of the
// key map. Reports crashes (the process dies), hangs (wall time passing
// while virtual time does not), resident memory at the start and the end,
// and the waits for a key that found the speaker sounding.
//
//   bench_soak [HOURS]    (default 24)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/replay.h"
#include "platform/machine.h"
#include "shell/program.h"

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kMsPerHour = 3'600'000;

// Reads the second number of statm, the resident pages, and counts each page as 4 KiB, so 1000
// pages give 4000. If the file can't be opened or read, the result is 0, so a 0 in the report
// means "no figure".
long resident_kib() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages_total = 0;
    long pages_resident = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
        std::fclose(f);
    }
    return pages_resident * 4;
}

// Rows of the keyboard, for bursts of neighbouring keys.
const std::vector<std::string> kRows[] = {
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "/"},
    {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "\\"},
    {"a", "s", "d", "f", "g", "h", "j", "k", "l", "Enter"},
    {"z", "x", "c", "v", "b", "n", "m", "Hash", "Space"},
    {"Left", "Up", "Down", "Right", "Home", "End", "Delete", "Backspace"},
};

// Builds the script as text, one "key" and "wait" pair for each press, and keeps its own clock of
// the waits written so far. It stops once that clock reaches the asked hours, so the last action
// may overshoot. With zero or negative hours only the "idle" line comes out.
std::string toddler_script(std::int64_t hours, std::uint32_t seed) {
    std::mt19937 random(seed);
    auto uniform = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::string script = "idle\n";
    std::int64_t clock_ms = 0;
    bool after_esc = false;
    // Every key has to go through here, since after_esc must reflect the last key sent. Silence
    // leaves the flag set. Only the first key after Esc is changed: "y", "y" after Esc is sent as
    // "n", "y".
    auto press = [&](const std::string& key, int gap_ms) {
        const std::string k = (after_esc && (key == "y")) ? "n" : key;  // never say yes to quitting
        script += "key " + k + "\nwait " + std::to_string(gap_ms) + "\n";
        clock_ms += gap_ms;
        after_esc = k == "Esc";
    };
    while (clock_ms < hours * kMsPerHour) {
        const int what = uniform(0, 99);
        // The upper bound 4 is the last index of kRows and must follow any change in the number of
        // rows.
        const auto& row = kRows[uniform(0, 4)];
        // The cut points split 0..99 into shares: 55 % bursts, 20 % held keys, 22 % silence and 3
        // % Esc.
        if (what < 55) {  // a burst of neighbouring keys
            int at = uniform(0, static_cast<int>(row.size()) - 1);
            for (int n = uniform(3, 10); n > 0; --n) {
                press(row[static_cast<std::size_t>(at)], uniform(40, 400));
                at = std::clamp(at + uniform(-1, 1), 0, static_cast<int>(row.size()) - 1);
            }
        } else if (what < 75) {  // a key held down: repeats after half a second, 30 a second
            const std::string& key = row[static_cast<std::size_t>(uniform(0, static_cast<int>(row.size()) - 1))];
            // With 5 to 60 repeats, a held key covers 500 + 5 * 33 = 665 ms up to 500 + 60 * 33 =
            // 2480 ms.
            press(key, 500);
            for (int n = uniform(5, 60); n > 0; --n) press(key, 33);
        } else if (what < 97) {  // silence
            const int ms = uniform(2'000, 300'000);
            script += "wait " + std::to_string(ms) + "\n";
            clock_ms += ms;
        } else {  // Esc now and then
            press("Esc", uniform(300, 3000));
        }
    }
    return script;
}

// Publishes virtual time before each wait is passed on to the base class, so that the watchdog
// thread can see whether the program still moves forward.
class SoakHost : public pobo::HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    std::int64_t wait_until_ns(std::int64_t t_ns) override {
        virtual_ns.store(t_ns, std::memory_order_relaxed);
        return HeadlessHost::wait_until_ns(t_ns);
    }
    void wait_for_key() override {
        virtual_ns.store(now_ns(), std::memory_order_relaxed);
        // Takes the sample at the first wait for a key at or after one virtual hour. Zero marks
        // "not taken yet", so a shorter run reports 0.
        if (now_ns() >= 3600 * 1000 * kNsPerMs && rss_after_first_hour_kib == 0) {
            rss_after_first_hour_kib = resident_kib();
        }
        HeadlessHost::wait_for_key();
    }
    // Written by the program's thread and read by the watchdog. Relaxed order is enough, because
    // no other data depends on it.
    std::atomic<std::int64_t> virtual_ns{0};
    long rss_after_first_hour_kib = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t hours = argc > 1 ? std::atoll(argv[1]) : 24;
    const std::string script_text = toddler_script(hours, 2024);
    pobo::Script script = pobo::parse_script(script_text);
    std::size_t keys = 0;
    for (const auto& step : script.steps) keys += step.keys.size();

    pobo::Machine machine;
    SoakHost host(machine, script, hours * kMsPerHour * kNsPerMs, {});
    host.set_recording(false);
    machine.attach(&host);
    // Taken once the script and the machine exist, so their memory is already in the starting
    // figure.
    const long rss_start_kib = resident_kib();

    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        std::int64_t last = -1;
        int still_s = 0;
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const std::int64_t v = host.virtual_ns.load(std::memory_order_relaxed);
            still_s = (v == last) ? still_s + 1 : 0;
            last = v;
            // Ten equal readings in a row, one second apart, count as a hang. The stuck thread
            // can't be joined, hence _Exit, which doesn't flush stdio; the fflush before it keeps
            // the message.
            if (still_s >= 10) {
                std::printf("HANG: virtual time stuck at %.3f s for 10 s of wall time\n", v / 1e9);
                std::fflush(stdout);
                std::_Exit(3);
            }
        }
    });

    const auto start = std::chrono::steady_clock::now();
    std::string how;
    try {
        const int status = pobo::run_program(machine, pobo::ProgramConfig{"ANNA", "BEN"});
        how = "the program exited with status " + std::to_string(status) + " (unexpected)";
    } catch (const pobo::RunEnded& e) {
        how = e.how == pobo::RunEnd::kTimeLimit ? "time limit" : "waiting for a key";
    }
    // Measured before the join, which can take up to a second while the watchdog sleeps.
    const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    watchdog.join();

    std::printf("soak: %lld h of virtual time, %zu key presses\n", static_cast<long long>(hours), keys);
    std::printf("ended: %s at %.1f s virtual, %.1f s wall (%.0fx)\n", how.c_str(),
                machine.clock_ns() / 1e9, wall_s, machine.clock_ns() / 1e9 / wall_s);
    std::printf("resident memory: %ld KiB at start, %ld KiB after the first hour, %ld KiB at the end\n",
                rss_start_kib, host.rss_after_first_hour_kib, resident_kib());
    std::printf("waits for a key: %llu, with the speaker sounding: %llu (target 0)\n",
                static_cast<unsigned long long>(machine.key_waits),
                static_cast<unsigned long long>(machine.key_waits_sounding));
    return machine.key_waits_sounding == 0 ? 0 : 1;
}
