/*
 * Waits that watch the grabbed screen, built on poll_until or a loop of their own. Each loop also
 * serves the window keeper, so a full-screen request is answered while the bench waits, and throws
 * Failure if the toy ends.
 */
#include "live/pixels.h"

namespace pobo::live {

std::optional<Clock::time_point> wait_for_logo(Session& session) {
    const auto start = Clock::now();
    // mapped() changes only inside serve(). After 10 s unmapped the poll below still runs with its
    // own 10 s, so giving up can take about 20 s.
    while (!session.keeper.mapped() && ms_between(start, Clock::now()) < 10'000) {
        sleep_ms(0.2);
        session.keeper.serve();
        if (!session.toy.alive()) fail("the toy ended before its window showed");
    }
    ScreenGrab& screen = session.screen;
    return poll_until(session, 10'000,
                      [&] { return screen.contains(kYellow, 0, screen.height()); });
}

void wait_still(Session& session, double still_ms, double timeout_ms) {
    ScreenGrab& screen = session.screen;
    const auto start = Clock::now();
    screen.grab();
    std::vector<char> last = screen.copy();
    auto last_change = Clock::now();
    while (ms_between(start, Clock::now()) < timeout_ms) {
        sleep_ms(25);
        session.keeper.serve();
        if (!session.toy.alive()) fail("the toy ended early");
        screen.grab();
        // A change restarts the count: with still_ms 500, one seen at 300 ms puts the return at
        // 800 ms or later.
        if (screen.differs_from(last)) {
            last = screen.copy();
            last_change = Clock::now();
        } else if (ms_between(last_change, Clock::now()) >= still_ms) {
            return;
        }
    }
    fail("the screen did not come to rest");
}

void expect_moving(Session& session, const char* what) {
    session.screen.grab();
    // A copy, since poll_until grabs over the same image.
    const std::vector<char> now = session.screen.copy();
    if (!poll_until(session, 1'000, [&] { return session.screen.differs_from(now); })) {
        fail(std::string(what) + " is not moving");
    }
}

Clock::time_point print_logo_shown(Session& session) {
    const auto logo = wait_for_logo(session);
    if (!logo) fail("the logo never showed");
    std::printf("%-36s %6.1f ms   target <= 150 ms\n", "exec to the first frame of the logo",
                ms_between(session.toy.exec_time, *logo));
    return *logo;
}

}  // namespace pobo::live
