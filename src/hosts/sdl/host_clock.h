// The live host's clock, in nanoseconds: real time since the host started,
// host time since the program's time started (see SdlHost's start-up).
//
// Host time is real time plus a correction the sound device keeps: while
// sound plays, the machine runs by the sound card's sample clock (see
// AudioOutput), so that the program's speaker changes meet the device at a
// constant latency however far the card's crystal drifts from the system
// clock. Without a sound device the correction stays 0.
//
// Until the first frame is out, and while the program waits for the sound
// device to start, host time stands still (hold), so that the first frame
// shows the program's first picture, and the machine's first tune and its
// picture go on together once the device plays.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace pobo::sdl {

class HostClock {
public:
    // Real time (steady clock) since the host started; any thread.
    std::int64_t real_ns() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start_)
            .count();
    }
    // Host time; it never runs backwards. The program thread only.
    std::int64_t now_ns() {
        if (held_) return last_ns_;
        last_ns_ = std::max(last_ns_, real_ns() + correction_ns_.load(std::memory_order_acquire));
        return last_ns_;
    }
    // Host time stands still from now (program thread)...
    void hold() {
        now_ns();
        held_ = true;
        held_since_ns_ = real_ns();
    }
    // ...or, at the start, before the program has read it, stands still at
    // host_ns (program thread)...
    void start_held_at(std::int64_t host_ns) {
        hold();
        last_ns_ = host_ns;
    }
    // ...for this much real time so far...
    std::int64_t held_ns() const { return real_ns() - held_since_ns_; }
    // ...and goes on from where it stood...
    void go_on() {
        held_ = false;
        const std::int64_t now_ns = real_ns() + correction_ns_.load(std::memory_order_acquire);
        correction_ns_.fetch_add(last_ns_ - now_ns, std::memory_order_acq_rel);
    }
    // ...or from where the sound device tied it to its samples.
    void go_on_with_device() { held_ = false; }
    // The audio thread ties host time to the sample clock.
    void set_correction_ns(std::int64_t correction_ns) {
        correction_ns_.store(correction_ns, std::memory_order_release);
    }
    std::int64_t correction_ns() const { return correction_ns_.load(std::memory_order_acquire); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<std::int64_t> correction_ns_{0};
    std::int64_t last_ns_ = 0;
    bool held_ = false;
    std::int64_t held_since_ns_ = 0;  // real time
};

}  // namespace pobo::sdl
