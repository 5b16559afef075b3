// Live figures of pobo-klimpa on an X server: it starts the toy itself,
// types on it through the XTEST extension as a keyboard would, watches the
// screen's pixels through MIT-SHM, and reads the toy's CPU time and memory
// from /proc. Meant for a virtual X server (bench/live_perf.sh runs it under
// Xvfb), where nothing else draws.
//
//   bench_live_latency [--keys N] [--seconds S] [--start-ups N] TOY [TOY OPTIONS...]
//   bench_live_latency --sound MONITOR --tune TONES.csv [--keys N] [--quiet-keys N] TOY ...
//
// With --sound (built with libpulse-simple) it times sound instead, from
// the sink monitor MONITOR of a PulseAudio server that the toy plays to
// (bench/live_perf.sh starts one with a null sink); see live/mode_sound.cpp.
//
// With --start-ups it only starts the toy N times and prints exec to the
// first frame of the logo (median, min, max); --after-logo MS lets each run
// on that long after its logo (so that its report, POBO_SDL_REPORT, covers
// the start-up tune's wait for the sound device). Otherwise one run goes
// through the toy as a child would, in this order, and prints one line per
// figure:
//   - exec to the first frame of the logo (its yellow frame and letters);
//   - resident memory 10 s after exec (VmRSS), at the information screen;
//   - idle CPU at the greeting over S seconds (utime + stime);
//   - key to changed pixels at the greeting, N keys (',' and '.' in turn:
//     keys without a picture, so each turn is the large character and the
//     greeting again); also key to the large character's new background;
//   - CPU while the sky twinkles (Enter) and while the car's wheels turn
//     (g, b r m, then the keys that build the car), S seconds each;
//   - exit: from the end of the farewell second (Esc, y) to the process
//     gone.
//
// The parts are in bench/live/: the X session (the toy, a stand-in window
// manager, a keyboard), the pixels (screen grabs and waits), the sound
// recorder, the figures, and one file per run.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "live/modes.h"

using namespace pobo::live;

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come
    int keys = 60;
    double seconds = 10;
    int starts = 0;
    double after_logo_ms = 0;
    int quiet_keys = 6;
    std::string monitor;
    std::string tune;
    int arg = 1;
    for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
        if (std::strcmp(argv[arg], "--keys") == 0) {
            keys = std::atoi(argv[arg + 1]);
        } else if (std::strcmp(argv[arg], "--seconds") == 0) {
            seconds = std::atof(argv[arg + 1]);
        } else if (std::strcmp(argv[arg], "--start-ups") == 0) {
            starts = std::atoi(argv[arg + 1]);
        } else if (std::strcmp(argv[arg], "--after-logo") == 0) {
            after_logo_ms = std::atof(argv[arg + 1]);
        } else if (std::strcmp(argv[arg], "--quiet-keys") == 0) {
            quiet_keys = std::atoi(argv[arg + 1]);
        } else if (std::strcmp(argv[arg], "--sound") == 0) {
            monitor = argv[arg + 1];
        } else if (std::strcmp(argv[arg], "--tune") == 0) {
            tune = argv[arg + 1];
        } else {
            break;
        }
    }
    if (arg >= argc || argv[arg][0] == '-' || keys < 1 || seconds <= 0) {
        std::fprintf(
            stderr,
            "usage: bench_live_latency [--keys N] [--seconds S] [--start-ups N [--after-logo "
            "MS]] TOY [TOY OPTIONS...]\n"
            "       bench_live_latency --sound MONITOR --tune TONES.csv [--keys N] "
            "[--quiet-keys N] TOY [TOY OPTIONS...]\n");
        return 2;
    }
    const std::vector<std::string> command(argv + arg, argv + argc);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr,
                     "bench_live_latency: no X display (run it under Xvfb: bench/live_perf.sh)\n");
        return 1;
    }
    int status = 0;
    try {
        int event_base = 0;
        int error_base = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
            fail("no XTEST");
        if (!XShmQueryExtension(display)) fail("no MIT-SHM");
        ScreenGrab screen(display);
        if (!monitor.empty()) {
            sound_run(display, screen, command, monitor, tune, keys, quiet_keys);
        } else if (starts > 0) {
            start_ups(display, screen, command, starts, after_logo_ms);
        } else {
            run(display, screen, command, keys, seconds);
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "bench_live_latency: %s\n", failure.why.c_str());
        status = 1;
    }
    XCloseDisplay(display);
    return status;
}
