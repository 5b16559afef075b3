// The live sound's timing: the machine's clock tied to a sound device's
// sample clock.
//
// The program thread stamps every speaker change with host time; the sound
// device's thread asks for buffers of samples. For each buffer the clock is
// told when the device asked (real time) and where the synthesiser's own
// timeline stands (rendered_ns, the time of the buffer's first sample); it
// then says where on the synthesiser's timeline each change goes, and what
// correction (host time minus real time) the host clock takes, so that
// host time runs with the samples rendered: host time t is synthesiser time
// t + anchor, and a change stamped t is rendered at t + anchor + margin.
// The margin (one buffer and a little) keeps a change stamped just after a
// callback ahead of what the next one renders, so no change is late, and as
// both sides run on the same clock the latency stays constant, even when
// the card's clock drifts from the system's.
//
// A sound after a silence starts a phrase, played as soon as the device can
// (up to one buffer and a little before its own time); the machine runs that
// much ahead of real time while the device is open, so that what follows
// comes in time (see place and run_ahead_ns).
//
// A change the device could not play on time is not moved on its own: the
// rest of the tune moves with it (host time steps back, the machine waits)
// and it is counted as late. When the stream runs dry (the sound server
// played silence meanwhile), the lost samples are written off and the tune
// goes on in real time (see begin_callback).
//
// Nothing here knows the sound library: the desktop host feeds it from its
// device callback, and the tests feed it simulated callbacks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "audio/speaker_event.h"

namespace pobo::audio {

// What the callbacks measured, for the report. Written by the device's
// thread only; read once the device is closed or locked.
struct SoundClockFigures {
    std::int64_t first_callback_ns = -1;     // the first callback, after opening
    std::int64_t margin_min_ns = INT64_MAX;  // once settled
    std::int64_t margin_max_ns = 0;
    std::int64_t slack_min_ns = INT64_MAX;  // least time a change had to spare
    std::uint64_t events = 0;               // changes placed
    std::uint64_t late_events = 0;
    std::int64_t worst_lateness_ns = 0;
    std::int64_t late_shift_ns = 0;       // host time stepped back for late changes
    std::int64_t worst_step_back_ns = 0;  // at a device's first change
    std::uint64_t resyncs = 0;            // the device stalled past kResyncNs
    std::int64_t lost_ns = 0;             // samples written off to a stream run dry
    std::uint64_t callbacks = 0;
    std::int64_t real_span_ns = 0;      // real time and samples between callbacks,
    std::int64_t rendered_span_ns = 0;  // for the drift
};

// Everything the live report says about the sound: the clock's figures and
// the device's own.
struct SoundReport {
    std::string driver;
    int rate_hz = 0;
    int buffer_frames = 0;
    int step_delay_frames = 0;         // the band-limited step's half width
    std::int64_t open_ns = 0;          // how long opening took
    std::int64_t clock_wait_ns = -1;   // the program's clock stood still for the device
    bool clock_wait_ended = false;     // ...and the device came
    std::uint64_t rests = 0;           // the device's thread parked when quiet
    std::uint64_t dropped_events = 0;  // the hand-over queue was full
    std::string thread;                // how the device's thread was scheduled
    SoundClockFigures clock{};
};

// The report's two lines ("audio: driver ..., N Hz, ..."); tools read the
// driver and the rate from the first.
std::string format_sound_report(const SoundReport& report);

class SoundClock {
public:
    // Added to the one buffer of lead: the program thread wakes from its
    // sleeps up to a millisecond late, and its handing over is that late.
    static constexpr std::int64_t kSafetyNs = 1'500'000;
    // A change that came late anyway raises the margin so that its like is
    // in time, but never above this: with one device buffer and the step's
    // half width the latency stays within 30 ms. Later changes move the
    // tune on.
    static constexpr std::int64_t kMaxMarginNs = 22'000'000;
    // A sound after this much silence starts a phrase, which sets its own
    // margin (see place); shorter rests keep the phrase's rhythm exact.
    static constexpr std::int64_t kPhraseGapNs = 100'000'000;
    // Late changes in the first moments after the first one (a device still
    // settling) do not raise the margin; the tune just moves on with them.
    static constexpr std::int64_t kSettleNs = 250'000'000;
    // The device stalled this long (a parked thread going on, a suspended
    // stream): host time goes on from where it was instead of waiting for
    // the lost samples.
    static constexpr std::int64_t kResyncNs = 50'000'000;
    // Host time follows the upper edge of what the samples say over this
    // long: a callback that comes late (the thread woken late on a busy
    // machine) is no reason to hold the machine back, but when none in this
    // window has caught up again, the samples have fallen behind for good
    // (the stream ran dry and the sound server played silence meanwhile, as
    // a busy machine's 5 ms buffer often does) and the tune goes on in real
    // time rather than slow down with them: under a load of 3 per core the
    // stream lost 8 % of real time so, and the start-up tune ended 200 ms
    // late.
    static constexpr std::int64_t kCatchUpWindowNs = 40'000'000;
    // A device's first change pulls host time back to its stamp by at most
    // this much. The desktop host holds the program's clock for the device
    // far shorter (SdlHost's kDeviceWaitNs) and drops a first sound that
    // came too late; this bound only keeps a stamp from far back (a device
    // reopened after it was lost) from pulling the clock back with it.
    static constexpr std::int64_t kMaxStepBackNs = 1'000'000'000;
    // The device's thread is parked after the speaker has been silent this
    // long: the filters' tails have long died away, and parking and going on
    // cost nothing audible. Running, the thread costs a busy machine several
    // percent of a core (18 % under a load of 6 per core, PulseAudio, SDL
    // 2.26), so an idle toy parks it soon.
    static constexpr std::int64_t kRestAfterNs = 1'000'000'000;

    // --- the device's thread (or, while the device is closed, any) -------

    // A device was opened at real time real_ns; its first callback ties the
    // clocks afresh, and its first change ties them to that change.
    void device_opened(std::int64_t real_ns);
    // A callback for a buffer of buffer_ns whose first sample is the
    // synthesiser's time rendered_ns, at real time real_ns;
    // host_correction_ns is the host clock's correction as it stands.
    void begin_callback(std::int64_t real_ns, std::int64_t rendered_ns, std::int64_t buffer_ns,
                        std::int64_t host_correction_ns);
    // Where a change stamped event.at_ns (host time) goes on the
    // synthesiser's timeline in this callback's buffer or after it.
    std::int64_t place(const SpeakerEvent& event);
    // The callback's changes are placed; the host has set its clock's
    // correction to correction_ns() before this.
    void end_callback();
    // Host time minus real time, as the samples say (for the host clock).
    std::int64_t correction_ns() const { return correction_ns_; }
    const SoundClockFigures& figures() const { return figures_; }

    // --- any thread -------------------------------------------------------

    // This opening's first change has been placed and the callback that
    // placed it has ended (the clocks are tied).
    bool tied() const { return tied_.load(std::memory_order_acquire); }
    // The device was closed: the next opening ties anew.
    void device_closed() { tied_.store(false, std::memory_order_release); }
    // The device's thread has called back at least once.
    bool running() const { return running_.load(std::memory_order_acquire); }
    // The greatest margin so far (once settled).
    std::int64_t margin_max_ns() const { return margin_max_.load(std::memory_order_relaxed); }

    // --- the program thread -------------------------------------------------

    // The speaker changed (host time).
    void note_change(std::int64_t at_ns, std::uint16_t divisor);
    // How far ahead of real time the machine should run while the device
    // is open, so that a phrase's changes reach the device in time for its
    // margin (see place).
    std::int64_t run_ahead_ns(std::int64_t now_ns) const;
    // When the device's thread may be parked (host time), the speaker
    // having been silent long enough; INT64_MAX while it sounds.
    std::int64_t rest_due_ns() const;
    // When the last change reaches the device, with one buffer of buffer_ns
    // after it (host time).
    std::int64_t last_change_heard_ns(std::int64_t buffer_ns) const;

private:
    void tie_at_event(std::int64_t at_ns);
    void restart_catch_up_window();
    void shift_anchor(std::int64_t late_ns);
    void count_late(std::int64_t late_ns);

    // The callback's own state (set by another thread only while the device
    // is closed).
    bool started_ = false;      // this opening's first callback has run
    bool tie_pending_ = false;  // this opening's first change is still to come
    std::int64_t opened_at_ns_ = 0;
    std::int64_t real_ns_ = 0;        // this callback's real time...
    std::int64_t rendered_ns_ = 0;    // ...and its buffer's first sample
    std::int64_t anchor_ns_ = 0;      // synthesiser time minus host time
    std::int64_t margin_ns_ = 0;      // how far ahead of host time changes are rendered
    std::int64_t correction_ns_ = 0;  // host time minus real time
    std::int64_t settled_at_ns_ = INT64_MAX;
    std::int64_t previous_callback_ns_ = 0;
    std::int64_t previous_rendered_ns_ = 0;
    std::int64_t lead_ns_ = 0;      // one buffer and the safety
    bool first_of_phrase_ = false;  // the next sound starts a phrase
    bool refilling_ = false;        // the stream refills after a stall
    std::uint16_t previous_divisor_ = 0;
    std::int64_t previous_at_ns_ = 0;
    std::int64_t window_start_ns_ = 0;  // the catch-up window (see kCatchUpWindowNs)
    std::int64_t window_top_ns_ = 0;    // the most the samples said in it
    SoundClockFigures figures_{};

    // Shared with the program thread.
    std::atomic<bool> tied_{false};
    std::atomic<bool> running_{false};
    std::atomic<std::int64_t> margin_now_{0};
    std::atomic<std::int64_t> lead_now_{0};
    std::atomic<std::int64_t> margin_max_{0};

    // The program thread's own state.
    std::int64_t last_event_ns_ = 0;
    std::uint16_t last_divisor_ = 0;
};

}  // namespace pobo::audio
