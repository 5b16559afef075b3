/*
 * Blocks the quit signals, then has a watcher thread turn them into request() calls until the
 * destructor wakes and joins it.
 */
#include "hosts/sdl/quit_signals.h"

#include <pthread.h>
#include <signal.h>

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

}  // namespace

QuitSignals::QuitSignals() {
    const sigset_t set = quit_signal_set();
    // Left unblocked, a SIGTERM would by default end the process instead of waiting for sigwait().
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watcher_ = std::thread([this] { watch(); });
}

QuitSignals::~QuitSignals() {
    // Set before the SIGHUP below, or the watcher would take that for a quit request.
    stopping_ = true;
    // The watcher takes this signal itself and sees that it is to stop.
    pthread_kill(watcher_.native_handle(), SIGHUP);
    watcher_.join();
}

void QuitSignals::watch() {
    const sigset_t set = quit_signal_set();
    for (;;) {
        int signal_number = 0;
        if (sigwait(&set, &signal_number) != 0) continue;
        if (stopping_) return;
        request();
    }
}

}  // namespace pobo::sdl
