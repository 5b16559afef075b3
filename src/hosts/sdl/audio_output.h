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
// The device is opened at the first sound, not at start-up, where its 10-50
// ms would delay the window's first frame. When the speaker has been silent
// for a few seconds the device is closed (an open device wakes its thread
// every 5 ms, which would cost an idle toy a few percent of a core); the
// next change opens it again. A device's first change ties the clocks
// anew: it is rendered one margin after the callback that takes it, and
// host time steps back to its stamp, so a tune starts whole and in rhythm
// while the machine waits the few ms the device took to start.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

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
    // square wave from -36 dBFS to -6 dBFS. The default sound device is
    // opened at the first sound, not here: opening it takes 10-50 ms that
    // would hold up the window's first frame. When there is no device, one
    // line on stderr says so then, and the toy plays silently.
    void enable(int volume_percent);

    // The speaker changed at machine time at_ns (program thread).
    void speaker(std::int64_t at_ns, std::uint16_t divisor);
    // When the device may be closed, the speaker having been silent long
    // enough (host time; INT64_MAX while it sounds or is closed already),
    // and closing it then (program thread).
    std::int64_t rest_due_ns() const;
    void rest_if_quiet(std::int64_t now_ns);
    // The device is open (and host time follows its sample clock).
    bool is_open() const { return device_ != 0; }
    // Cuts the sound at once (a forced end).
    void silence_now() { silenced_ = true; }
    // Lets the sound already queued reach the device (a few tens of ms),
    // then closes it.
    void finish();

    // Lines on the device, the latency and late events.
    std::string report() const;

private:
    bool open_device();
    void close_device();
    static void SDLCALL fill(void* self, Uint8* stream, int length_bytes);
    void render(float* out, std::size_t frames);
    void tie_clocks(std::int64_t real_ns, std::int64_t rendered_ns, std::int64_t buffer_ns);
    void tie_at_event(std::int64_t real_ns, std::int64_t rendered_ns, std::int64_t at_ns);

    static constexpr std::size_t kQueueCapacity = 4096;

    HostClock& clock_;
    audio::SynthSettings settings_;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    std::string driver_;
    std::unique_ptr<audio::SpeakerSynth> synth_;
    audio::EventQueue queue_{kQueueCapacity};
    std::atomic<bool> silenced_{false};

    // The program thread's own state.
    bool available_ = false;  // a device was found; false after it is lost
    std::int64_t last_event_ns_ = 0;
    std::uint16_t last_divisor_ = 0;
    std::uint64_t dropped_events_ = 0;
    std::uint64_t rests_ = 0;
    std::int64_t worst_open_ns_ = 0;
    std::int64_t opened_at_ns_ = 0;

    // The callback's own state (set by the program thread only while the
    // device is closed).
    bool started_ = false;            // this opening's first callback has run
    bool tie_pending_ = false;        // this opening's first change is still to come
    std::int64_t anchor_ns_ = 0;      // synthesiser time minus host time
    std::int64_t margin_ns_ = 0;      // how far ahead of host time events are rendered
    std::int64_t correction_ns_ = 0;  // host time minus real time
    std::int64_t settled_at_ns_ = INT64_MAX;
    std::int64_t previous_callback_ns_ = 0;
    std::int64_t previous_rendered_ns_ = 0;

    // Figures the callback keeps for report().
    std::atomic<bool> running_{false};
    std::atomic<std::int64_t> first_callback_ns_{-1};
    std::atomic<std::int64_t> margin_min_ns_{INT64_MAX};
    std::atomic<std::int64_t> margin_max_ns_{0};
    std::atomic<std::int64_t> slack_min_ns_{INT64_MAX};
    std::atomic<std::uint64_t> events_{0};
    std::atomic<std::uint64_t> late_events_{0};
    std::atomic<std::int64_t> worst_lateness_ns_{0};
    std::atomic<std::int64_t> worst_step_back_ns_{0};
    std::atomic<std::uint64_t> resyncs_{0};
    std::atomic<std::uint64_t> callbacks_{0};
    std::atomic<std::int64_t> real_span_ns_{0};
    std::atomic<std::int64_t> rendered_span_ns_{0};
};

}  // namespace pobo::sdl
