// What the quit requests of every system share: the flag, the sleeper and
// the notifier (quit_signals.h).
#include <cstdlib>

#include "hosts/sdl/quit_signals.h"

namespace pobo::sdl {

namespace {

// A program that has not ended this long after a quit request is stuck; the
// next request then ends the process at once, so a parent is never left
// with a toy that will not go.
constexpr auto kStuckAfter = std::chrono::seconds(2);

}  // namespace

void QuitSignals::set_notifier(std::function<void()> notify) {
    std::lock_guard<std::mutex> lock(mutex_);
    notify_ = std::move(notify);
}

bool QuitSignals::sleep_until(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_until(lock, until, [this] { return requested_.load(); });
    return requested_.load();
}

void QuitSignals::request() {
    const auto now = std::chrono::steady_clock::now();
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requested_ && now - first_request_ > kStuckAfter) std::_Exit(1);
        if (!requested_) first_request_ = now;
        requested_ = true;
        notify = notify_;
    }
    wake_.notify_all();
    if (notify) notify();
}

}  // namespace pobo::sdl
