// The speaker through the computer's sound device.
//
// The program thread stamps every speaker change with the machine clock and
// hands it over through a lock-free single-producer/single-consumer queue;
// SDL's audio callback takes the changes out and the synthesiser renders
// each at its exact sample.
//
// The machine's time is tied to the device's sample clock: each callback
// sets the host clock's correction so that host time runs with the samples
// rendered (host time t is synthesiser time t + anchor), and renders an
// event stamped t at synthesiser time t + anchor + margin. The margin (one
// buffer and a little) keeps an event stamped just after a callback ahead
// of what the next one renders, so no event is late, and as both sides run
// on the same clock the latency stays constant, even when the card's clock
// drifts from the system's.
//
// The device is opened once, on a helper thread started at the host's
// start, beside the window's set-up (opening it takes 10-50 ms), and it
// stays open to the end: a key after any length of quiet sounds as soon as
// one with the device busy. It plays once the program's time runs. The
// first change waits for the device's first callback: the program's clock
// stands still until the device takes it, so a tune starts whole and in
// rhythm with its picture; a device that does not call back within the
// host's bound (a sound server may take seconds the first time) is not
// waited for, and joins the tune at its first change after it calls back. When the speaker has been
// silent for a while the device's thread is parked (it holds still at the
// device's lock, so an idle toy costs no CPU; running, it wakes every 5
// ms), and the next change lets it go on at once.
//
// A sound after a silence starts a phrase, played as soon as the device can
// (up to one buffer and a little before its own time); the machine runs that
// much ahead of real time while the device is open, so that what follows
// comes in time (see render and run_ahead_ns).
//
// A change the device could not play on time is not moved on its own: the
// rest of the tune moves with it (host time steps back, the machine waits)
// and it is counted as late in the report. When the stream runs dry (the
// sound server played silence meanwhile), the lost samples are written off
// and the tune goes on in real time (see tie_clocks).
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "audio/event_queue.h"
#include "audio/speaker_synth.h"
#include "hosts/sdl/host_clock.h"

namespace pobo::sdl {

class AudioOutput {
public:
    explicit AudioOutput(HostClock& clock);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Lets the speaker sound. volume_percent 1-100 sets the peak of a full
    // square wave from -36 dBFS to -6 dBFS.
    void enable(int volume_percent);
    // Sets up SDL's audio (on this thread) and opens the default sound
    // device on a helper thread, paused. When there is no device, one line
    // on stderr says so, and the toy plays silently.
    void start();
    // The program's time runs: the device may call back (any time after
    // start, once).
    void allow_playing();

    // The speaker changed at machine time at_ns (program thread).
    void speaker(std::int64_t at_ns, std::uint16_t divisor);
    // The first sound waits for the device: true until the device has taken
    // it (or failed), the first time only (program thread; it hands the
    // first sound over once the device calls back).
    bool device_awaited();
    // The program's clock stood still this long for the device.
    void note_clock_wait(std::int64_t waited_ns, bool device_came);
    // When the device's thread may be parked, the speaker having been silent
    // long enough (host time; INT64_MAX while it sounds or is parked
    // already), and parking it then (program thread).
    std::int64_t rest_due_ns() const;
    // How far ahead of real time the machine should run while the device
    // is open, so that a phrase's changes reach the device in time for its
    // margin (program thread; see render).
    std::int64_t run_ahead_ns(std::int64_t now_ns) const;
    void rest_if_quiet(std::int64_t now_ns);
    // The device is playing (and host time follows its sample clock).
    bool is_running() const { return state_ == DeviceState::kOpen && !parked_; }
    // The system took the device away (SDL's device-removed event): it is
    // closed and opened afresh; if that fails, one line says so.
    void device_removed(SDL_AudioDeviceID device);
    // Cuts the sound at once (a forced end).
    void silence_now() { silenced_ = true; }
    // Lets the sound already queued reach the device (a few tens of ms),
    // then closes it.
    void finish();

    // Lines on the device, the latency and late events.
    std::string report() const;

private:
    enum class DeviceState { kOff, kOpening, kOpen, kFailed };

    void open_device();
    void report_no_device();
    void hand_over(const audio::SpeakerEvent& event);
    void close_device();
    void join_opener();  // waits for the opening thread, if any
    void resume();
    static void SDLCALL fill(void* self, Uint8* stream, int length_bytes);
    void render(float* out, std::size_t frames);
    void tie_clocks(std::int64_t real_ns, std::int64_t rendered_ns, std::int64_t buffer_ns);
    void tie_at_event(std::int64_t real_ns, std::int64_t rendered_ns, std::int64_t at_ns);
    void restart_catch_up_window(std::int64_t real_ns);
    void shift_anchor(std::int64_t real_ns, std::int64_t rendered_ns, std::int64_t late_ns);

    static constexpr std::size_t kQueueCapacity = 4096;

    HostClock& clock_;
    audio::SynthSettings settings_;
    // Set by the opening thread before state_ says kOpen; read after.
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    std::string driver_;
    std::unique_ptr<audio::SpeakerSynth> synth_;
    std::atomic<DeviceState> state_{DeviceState::kOff};
    // An SDL thread rather than a std::thread: SDL frees what it keeps for a
    // thread (its error text) only when the thread is one of its own.
    SDL_Thread* opener_ = nullptr;
    audio::EventQueue queue_{kQueueCapacity};
    std::atomic<bool> silenced_{false};
    std::atomic<bool> playing_allowed_{false};  // see allow_playing

    // The program thread's own state.
    bool parked_ = false;   // it holds the device's lock
    bool sounded_ = false;  // the speaker has sounded
    bool awaited_ = false;  // the first sound has waited for the device
    // The first sound, kept until the device calls back (see speaker).
    audio::SpeakerEvent first_sound_{};
    bool first_sound_held_ = false;
    bool reopened_ = false;  // the device was removed and opened again
    std::int64_t last_event_ns_ = 0;
    std::uint16_t last_divisor_ = 0;
    std::uint64_t dropped_events_ = 0;
    std::uint64_t rests_ = 0;
    std::int64_t clock_wait_ns_ = -1;
    bool clock_wait_ended_ = false;  // the device came within the wait
    std::int64_t open_ns_ = 0;       // how long opening took
    std::int64_t opened_at_ns_ = 0;

    // The callback's own state (set by the program thread only while the
    // device is closed).
    bool started_ = false;            // this opening's first callback has run
    bool tie_pending_ = false;        // this opening's first change is still to come
    std::atomic<bool> tied_{false};   // this opening's first change has been taken
    std::int64_t anchor_ns_ = 0;      // synthesiser time minus host time
    std::int64_t margin_ns_ = 0;      // how far ahead of host time events are rendered
    std::int64_t correction_ns_ = 0;  // host time minus real time
    std::int64_t settled_at_ns_ = INT64_MAX;
    std::int64_t previous_callback_ns_ = 0;
    std::int64_t previous_rendered_ns_ = 0;
    std::int64_t lead_ns_ = 0;      // one buffer and the safety
    bool first_of_phrase_ = false;  // the next sound starts a phrase
    std::uint16_t previous_divisor_ = 0;
    std::int64_t previous_at_ns_ = 0;
    std::int64_t window_start_ns_ = 0;  // the catch-up window (see tie_clocks)
    std::int64_t window_top_ns_ = 0;    // the most the samples said in it

    // Figures the callback keeps for report().
    std::atomic<bool> running_{false};
    std::atomic<std::int64_t> first_callback_ns_{-1};
    std::atomic<std::int64_t> margin_min_ns_{INT64_MAX};
    std::atomic<std::int64_t> margin_max_ns_{0};
    std::atomic<std::int64_t> margin_now_ns_{0};
    std::atomic<std::int64_t> lead_now_ns_{0};
    std::atomic<std::int64_t> slack_min_ns_{INT64_MAX};
    std::atomic<std::uint64_t> events_{0};
    std::atomic<std::uint64_t> late_events_{0};
    std::atomic<std::int64_t> late_shift_ns_{0};  // host time stepped back for late events
    std::atomic<std::int64_t> worst_lateness_ns_{0};
    std::atomic<std::int64_t> worst_step_back_ns_{0};
    std::atomic<std::uint64_t> resyncs_{0};
    std::atomic<std::int64_t> lost_ns_{0};
    std::atomic<std::uint64_t> callbacks_{0};
    std::atomic<std::int64_t> real_span_ns_{0};
    std::atomic<std::int64_t> rendered_span_ns_{0};
};

}  // namespace pobo::sdl
