// A keyboard flood for the desktop toy: key presses and releases sent
// through the X server's XTEST extension, as a keyboard would send them, to
// whichever window has the keyboard (the toy full screen holds it), while
// the toy's resident memory and CPU time are read from /proc once a second.
// bench/key_flood.sh runs it on a virtual X server and checks afterwards
// that the toy still answers.
//
//   bench_key_flood [--rate EVENTS_PER_S] [--seconds S] [--seed N] --pid PID
//
// An event is one press or one release: 10,000 events a second (the
// default) are 5,000 keys. The keys are random letters, digits and arrows,
// now and then Esc. Never Ctrl (no modifier at all), and never y, so that
// no Esc can be answered with y however many keys the toy drops in between.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace pobo {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double rate_events_per_s = 10'000.0;
    double seconds = 10.0;
    unsigned seed = 1;
    long pid = 0;
};

// One Esc in this many keys: often enough that the quit question comes up
// many times a second, rare enough that most keys are pictures.
constexpr unsigned kEscEvery = 64;
// The server is made to catch up (a round trip) this often, so that the
// events counted as sent are events it has already delivered.
constexpr auto kSyncEvery = std::chrono::milliseconds(20);

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (arg == "--rate") {
            options.rate_events_per_s = std::atof(value);
        } else if (arg == "--seconds") {
            options.seconds = std::atof(value);
        } else if (arg == "--seed") {
            options.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        } else if (arg == "--pid") {
            options.pid = std::strtol(value, nullptr, 10);
        } else {
            return false;
        }
    }
    return options.pid > 0 && options.rate_events_per_s > 0 && options.seconds > 0;
}

// The keycodes of the keys the flood presses: a-z without y, 0-9, the four
// arrows; Esc apart.
std::vector<KeyCode> flood_keys(Display* display) {
    std::vector<KeySym> syms;
    for (KeySym sym = XK_a; sym <= XK_z; ++sym) {
        if (sym != XK_y) syms.push_back(sym);
    }
    for (KeySym sym = XK_0; sym <= XK_9; ++sym) syms.push_back(sym);
    for (const KeySym sym : {XK_Up, XK_Down, XK_Left, XK_Right}) syms.push_back(sym);
    std::vector<KeyCode> codes;
    for (const KeySym sym : syms) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        if (code != 0) codes.push_back(code);
    }
    return codes;
}

// Resident memory (VmRSS) of the process in KiB; -1 once it is gone.
long resident_kib(long pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return -1;
    long kib = -1;
    char line[256] = {};
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    }
    std::fclose(file);
    return kib;
}

// User plus system CPU time of the process in clock ticks; -1 once gone.
long cpu_ticks(long pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return -1;
    char text[1024] = {};
    const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    // The command name in parentheses may hold spaces: count fields after it.
    const char* after_name = std::strrchr(text, ')');
    if (after_name == nullptr) return -1;
    unsigned long utime = 0;
    unsigned long stime = 0;
    // Fields 3 to 13 skipped, then utime (14) and stime (15).
    if (std::sscanf(after_name + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                    &stime) != 2) {
        return -1;
    }
    return static_cast<long>(utime + stime);
}

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

int run(const Options& options) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "key_flood: no X display\n");
        return 1;
    }
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "key_flood: the X server has no XTEST extension\n");
        XCloseDisplay(display);
        return 1;
    }
    const std::vector<KeyCode> keys = flood_keys(display);
    const KeyCode esc = XKeysymToKeycode(display, XK_Escape);
    if (keys.empty() || esc == 0) {
        std::fprintf(stderr, "key_flood: the keyboard map lacks the keys\n");
        XCloseDisplay(display);
        return 1;
    }
    std::mt19937 random(options.seed);
    std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
    std::uniform_int_distribution<unsigned> esc_chance(0, kEscEvery - 1);

    const long ticks_per_s = sysconf(_SC_CLK_TCK);
    const long rss_start_kib = resident_kib(options.pid);
    const long ticks_start = cpu_ticks(options.pid);
    long rss_peak_kib = rss_start_kib;
    std::printf(
        "flood: %.0f events a second (press and release count one each) for %.1f s, "
        "seed %u\n",
        options.rate_events_per_s, options.seconds, options.seed);
    std::printf("flood: toy resident at the start %.1f MB\n", rss_start_kib / 1024.0);

    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(options.seconds));
    auto next_sync = start + kSyncEvery;
    auto next_report = start + std::chrono::seconds(1);
    long ticks_at_report = ticks_start;
    std::uint64_t events = 0;
    std::uint64_t events_at_report = 0;
    std::uint64_t escapes = 0;
    bool toy_gone = false;
    for (auto now = start; now < end; now = Clock::now()) {
        // Send what the rate calls for up to now, in press and release pairs.
        const auto due =
            static_cast<std::uint64_t>(seconds_between(start, now) * options.rate_events_per_s);
        while (events + 2 <= due) {
            KeyCode code = keys[pick(random)];
            if (esc_chance(random) == 0) {
                code = esc;
                ++escapes;
            }
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
            events += 2;
        }
        XFlush(display);
        if (now >= next_sync) {
            XSync(display, False);
            next_sync += kSyncEvery;
        }
        if (now >= next_report) {
            const long rss_kib = resident_kib(options.pid);
            const long ticks = cpu_ticks(options.pid);
            if (rss_kib < 0 || ticks < 0) {
                toy_gone = true;
                break;
            }
            rss_peak_kib = std::max(rss_peak_kib, rss_kib);
            std::printf(
                "flood: %4.1f s: %6llu events in the last second, toy resident %.1f MB, "
                "CPU %.0f%% of a core\n",
                seconds_between(start, now),
                static_cast<unsigned long long>(events - events_at_report), rss_kib / 1024.0,
                100.0 * static_cast<double>(ticks - ticks_at_report) /
                    static_cast<double>(ticks_per_s));
            std::fflush(stdout);
            events_at_report = events;
            ticks_at_report = ticks;
            next_report += std::chrono::seconds(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    XSync(display, False);
    const double elapsed_s = seconds_between(start, Clock::now());
    XCloseDisplay(display);

    const long rss_end_kib = resident_kib(options.pid);
    const long ticks_end = cpu_ticks(options.pid);
    if (toy_gone || rss_end_kib < 0 || ticks_end < 0) {
        std::printf("flood: the toy ended during the flood, after %llu events\n",
                    static_cast<unsigned long long>(events));
        return 1;
    }
    rss_peak_kib = std::max(rss_peak_kib, rss_end_kib);
    const double cpu_s = static_cast<double>(ticks_end - ticks_start) / ticks_per_s;
    std::printf(
        "flood: sent %llu events (%llu keys, %llu of them Esc) in %.2f s: %.0f events a "
        "second\n",
        static_cast<unsigned long long>(events), static_cast<unsigned long long>(events / 2),
        static_cast<unsigned long long>(escapes), elapsed_s, events / elapsed_s);
    std::printf(
        "flood: toy resident %.1f MB at the start, %.1f MB at the end (peak %.1f MB, "
        "%+.1f MB)\n",
        rss_start_kib / 1024.0, rss_end_kib / 1024.0, rss_peak_kib / 1024.0,
        (rss_end_kib - rss_start_kib) / 1024.0);
    std::printf("flood: toy CPU %.2f s in %.2f s: %.0f%% of a core\n", cpu_s, elapsed_s,
                100.0 * cpu_s / elapsed_s);
    return 0;
}

}  // namespace
}  // namespace pobo

int main(int argc, char** argv) {
    pobo::Options options;
    if (!pobo::parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: bench_key_flood [--rate EVENTS_PER_S] [--seconds S] [--seed N] "
                     "--pid PID\n");
        return 2;
    }
    return pobo::run(options);
}
