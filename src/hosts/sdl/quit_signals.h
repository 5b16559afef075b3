// The system's requests to end, as a quit request: they end the toy at
// once, in full screen too, where a close request from the desktop does
// not. On Linux SIGINT, SIGTERM and SIGHUP (quit_signals.cpp), on Windows
// the console's close, log-off and shutdown (quit_signals_windows.cpp).
//
// On Linux the signals are blocked in every thread and taken by one
// watcher thread with sigwait(), so nothing runs in a signal handler: the
// watcher sets a flag, wakes a sleeping program thread and calls the
// owner's notifier (which posts an SDL quit event; SDL_PushEvent is
// thread-safe and wakes a blocked SDL_WaitEvent). The host keeps SDL from
// making quit events of its own for a closed window, so a quit event is a
// request from the system or the display gone, never a close request.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/non_copyable.h"

namespace pobo::sdl {

class QuitSignals : private NonCopyable {
public:
    // Must be made before any other thread starts (SDL's audio thread
    // included), so that they all inherit the blocked signals.
    QuitSignals();
    ~QuitSignals();

    // Called on the watcher thread at each signal.
    void set_notifier(std::function<void()> notify);
    bool requested() const { return requested_.load(); }
    // Sleeps until the time or a quit signal, whichever comes first; true
    // when a signal has come.
    bool sleep_until(std::chrono::steady_clock::time_point until);

private:
    void watch();
    // Takes one request (on the watcher's or the system's thread): sets the
    // flag, wakes the sleeper, calls the notifier. A second request long
    // after the first ends the process at once (the program is stuck).
    void request();

    std::atomic<bool> requested_{false};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> notify_;
    std::chrono::steady_clock::time_point first_request_{};
    std::thread watcher_;
};

}  // namespace pobo::sdl
