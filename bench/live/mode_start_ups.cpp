#include "live/figures.h"
#include "live/modes.h"

namespace pobo::live {

namespace {

// The time from exec to the first frame of the logo; the toy is ended
// after_logo_ms later (its report then covers as much of its start).
double start_up_ms(Display* display, ScreenGrab& screen, const std::vector<std::string>& command,
                   double after_logo_ms) {
    WindowKeeper keeper(display);
    Toy toy(command);
    Session session{screen, toy, keeper};
    const auto logo = wait_for_logo(session);
    if (!logo) fail("the logo never showed");
    if (after_logo_ms > 0) sleep_ms(after_logo_ms);
    toy.terminate();
    return ms_between(toy.exec_time, *logo);
}

}  // namespace

void start_ups(Display* display, ScreenGrab& screen, const std::vector<std::string>& command, int n,
               double after_logo_ms) {
    std::vector<double> times_ms;
    for (int i = 0; i < n; ++i) {
        times_ms.push_back(start_up_ms(display, screen, command, after_logo_ms));
    }
    std::printf(
        "%-36s median %.1f ms, min %.1f ms, max %.1f ms over %d starts (%s)   target <= 150 ms\n",
        "exec to the first frame of the logo", percentile(times_ms, 50), percentile(times_ms, 0),
        percentile(times_ms, 100), n, full_screen(command) ? "full screen" : "window");
}

}  // namespace pobo::live
