// The speaker through the computer's sound device.
//
// The program thread stamps every speaker change with the machine clock and
// hands it over through a lock-free single-producer/single-consumer queue;
// SDL's audio callback takes the changes out and the synthesiser renders
// each at its exact sample.
//
// The machine's time is tied to the device's sample clock by a SoundClock
// (audio/sound_clock.h), which this file only feeds: each callback tells it
// when the device asked and where the synthesiser stands, takes from it
// where each change goes, and sets the host clock's correction it says.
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
// How a phrase, a late change and a stream run dry are timed is the
// SoundClock's to say.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "audio/event_queue.h"
#include "audio/sound_clock.h"
#include "audio/speaker_synth.h"
#include "hosts/sdl/host_clock.h"
#include "hosts/sdl/thread_priority.h"
#include "platform/non_copyable.h"

namespace pobo::sdl {

class AudioOutput : private NonCopyable {
public:
    explicit AudioOutput(HostClock& clock);
    ~AudioOutput();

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
    std::uint64_t dropped_events_ = 0;
    std::uint64_t rests_ = 0;
    std::int64_t clock_wait_ns_ = -1;
    bool clock_wait_ended_ = false;  // the device came within the wait
    std::int64_t open_ns_ = 0;       // how long opening took

    // The timing, fed by the callback (see SoundClock for which thread
    // reads what).
    audio::SoundClock sound_clock_;
    // Read by the device's thread at its first callback.
    ThreadPriority thread_priority_{};
};

}  // namespace pobo::sdl
