#include "hosts/sdl/quit_signals.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>

namespace pobo::sdl {

namespace {

sigset_t quit_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// A program that has not ended this long after a quit signal is stuck; the
// next signal then ends the process at once, so a parent is never left
// with a toy that will not go.
constexpr auto kStuckAfter = std::chrono::seconds(2);

}  // namespace

QuitSignals::QuitSignals() {
    const sigset_t set = quit_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watcher_ = std::thread([this] { watch(); });
}

QuitSignals::~QuitSignals() {
    stopping_ = true;
    // The watcher takes this signal itself and sees that it is to stop.
    pthread_kill(watcher_.native_handle(), SIGHUP);
    watcher_.join();
}

void QuitSignals::set_notifier(std::function<void()> notify) {
    std::lock_guard<std::mutex> lock(mutex_);
    notify_ = std::move(notify);
}

bool QuitSignals::sleep_until(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_until(lock, until, [this] { return requested_.load(); });
    return requested_.load();
}

void QuitSignals::watch() {
    const sigset_t set = quit_signal_set();
    std::chrono::steady_clock::time_point first_signal{};
    for (;;) {
        int signal_number = 0;
        if (sigwait(&set, &signal_number) != 0) continue;
        if (stopping_) return;
        const auto now = std::chrono::steady_clock::now();
        if (requested_ && now - first_signal > kStuckAfter) std::_Exit(1);
        if (!requested_) first_signal = now;
        std::function<void()> notify;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requested_ = true;
            notify = notify_;
        }
        wake_.notify_all();
        if (notify) notify();
    }
}

}  // namespace pobo::sdl
