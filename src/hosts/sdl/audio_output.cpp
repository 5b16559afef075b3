#include "hosts/sdl/audio_output.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace pobo::sdl {

namespace {

constexpr int kSampleRateHz = 48000;
// 256 frames (5.3 ms at 48 kHz) keeps the latency low; some devices only
// take 512. SDL's default would be about 85 ms.
constexpr Uint16 kBufferFrames = 256;
constexpr Uint16 kFallbackBufferFrames = 512;

// Added to the one buffer of lead: the program thread wakes from its
// sleeps up to a millisecond late, and its handing over is that late.
constexpr std::int64_t kSafetyNs = 1'500'000;
// An event that came late anyway raises the margin so that its like is in
// time, but never above this: with one device buffer and the step's half
// width the latency stays within 30 ms. Later events move the tune on.
constexpr std::int64_t kMaxMarginNs = 22'000'000;
// A sound after this much silence starts a phrase, which sets its own
// margin (see render); shorter rests keep the phrase's rhythm exact.
constexpr std::int64_t kPhraseGapNs = 100'000'000;
// Late events in the first moments after the first change (a device still
// settling) do not raise the margin; the tune just moves on with them.
constexpr std::int64_t kSettleNs = 250'000'000;
// The device stalled this long (a parked thread going on, a suspended
// stream): host time goes on from where it was instead of waiting for the
// lost samples.
constexpr std::int64_t kResyncNs = 50'000'000;
// Host time follows the upper edge of what the samples say over this long:
// a callback that comes late (the thread woken late on a busy machine) is
// no reason to hold the machine back, but when none in this window has
// caught up again, the samples have fallen behind for good (the stream ran
// dry and the sound server played silence meanwhile, as a busy machine's
// 5 ms buffer often does) and the tune goes on in real time rather than
// slow down with them: under a load of 3 per core the stream lost 8 % of
// real time so, and the start-up tune ended 200 ms late.
constexpr std::int64_t kCatchUpWindowNs = 40'000'000;
// A device's first change pulls host time back to its stamp by at most
// this much: the longest the program's clock waits for a device.
constexpr std::int64_t kMaxStepBackNs = 1'000'000'000;
// The device's thread is parked after the speaker has been silent this
// long: the filters' tails have long died away, and parking and going on
// cost nothing audible. Running, the thread costs a busy machine several
// percent of a core (18 % under a load of 6 per core, PulseAudio, SDL
// 2.26), so an idle toy parks it soon.
constexpr std::int64_t kRestAfterNs = 1'000'000'000;

double peak_dbfs_for_volume(int volume_percent) {
    // -6 dBFS at 100 and 30 dB less at 0: a full square wave is loud, and
    // a small child sits close to the speakers.
    return -6.0 - 30.0 * (1.0 - volume_percent / 100.0);
}

std::int64_t frames_to_ns(std::int64_t frames, int rate_hz) {
    return frames * 1'000'000'000 / rate_hz;
}

void store_max(std::atomic<std::int64_t>& value, std::int64_t candidate) {
    if (candidate > value.load(std::memory_order_relaxed)) {
        value.store(candidate, std::memory_order_relaxed);
    }
}
void store_min(std::atomic<std::int64_t>& value, std::int64_t candidate) {
    if (candidate < value.load(std::memory_order_relaxed)) {
        value.store(candidate, std::memory_order_relaxed);
    }
}

}  // namespace

AudioOutput::AudioOutput(HostClock& clock) : clock_(clock) {}

AudioOutput::~AudioOutput() {
    finish();
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::enable(int volume_percent) {
    settings_.sample_rate_hz = kSampleRateHz;
    settings_.peak_dbfs = peak_dbfs_for_volume(std::clamp(volume_percent, 1, 100));
    state_ = DeviceState::kOpening;
}

void AudioOutput::start() {
    if (state_ != DeviceState::kOpening || opener_ != nullptr) return;
    // SDL's audio subsystem is set up here, on the calling thread, before
    // the window's (SDL sets up its subsystems one at a time); only the
    // opening runs beside it.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        report_no_device();
        return;
    }
    opener_ = SDL_CreateThread(
        [](void* self) {
            static_cast<AudioOutput*>(self)->open_device();
            return 0;
        },
        "pobo-audio-open", this);
    if (opener_ == nullptr) open_device();  // no thread to be had: open it here
}

void AudioOutput::report_no_device() {
    const char* what = reopened_ ? "the sound device is gone" : "no sound device";
    std::fprintf(stderr, "pobo-klimpa: %s, playing silently: %s\n", what, SDL_GetError());
    state_ = DeviceState::kFailed;
}

void AudioOutput::allow_playing() {
    // Seen by the opening thread, or the device it opened is seen here (both
    // sequentially consistent): either way the device plays.
    playing_allowed_ = true;
    if (state_ == DeviceState::kOpen) SDL_PauseAudioDevice(device_, 0);
}

// On the opening thread; state_ says kOpen only once all is set.
void AudioOutput::open_device() {
    SDL_AudioSpec want{};
    want.freq = kSampleRateHz;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kBufferFrames;
    want.callback = &AudioOutput::fill;
    want.userdata = this;
    // The synthesiser follows the device's own rate rather than have SDL
    // resample (which would add latency); format and channels SDL converts.
    const int allowed = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE;
    const std::int64_t start_ns = clock_.real_ns();
    SDL_AudioDeviceID device = 0;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, allowed);
    if (device == 0) {
        want.samples = kFallbackBufferFrames;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, allowed);
    }
    if (device == 0) {
        report_no_device();
        return;
    }
    if (synth_ == nullptr || spec_.freq != settings_.sample_rate_hz) {
        // The callback is not running yet: the device starts paused.
        settings_.sample_rate_hz = spec_.freq;
        synth_ = std::make_unique<audio::SpeakerSynth>(settings_);
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver != nullptr ? driver : "?";
    device_ = device;
    started_ = false;
    tie_pending_ = true;
    opened_at_ns_ = clock_.real_ns();
    open_ns_ = opened_at_ns_ - start_ns;
    state_ = DeviceState::kOpen;
    // The device opened paused: it plays once the program's time runs (see
    // allow_playing), so that no callback ties host time to the samples
    // while the host still holds it for the first frame.
    if (playing_allowed_) SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::join_opener() {
    if (opener_ == nullptr) return;
    SDL_WaitThread(opener_, nullptr);
    opener_ = nullptr;
}

void AudioOutput::close_device() {
    join_opener();
    if (device_ == 0) return;
    resume();                       // a parked thread could not end
    SDL_CloseAudioDevice(device_);  // returns once its thread has ended
    device_ = 0;
}

void AudioOutput::resume() {
    if (!parked_) return;
    SDL_UnlockAudioDevice(device_);
    parked_ = false;
}

void AudioOutput::speaker(std::int64_t at_ns, std::uint16_t divisor) {
    const DeviceState state = state_;
    if (state == DeviceState::kOff || state == DeviceState::kFailed) return;
    last_event_ns_ = at_ns;
    last_divisor_ = divisor;
    // Silence before the first sound is silent already.
    if (!sounded_ && divisor == 0) return;
    if (!sounded_) {
        // The first sound waits for the device's first callback (see
        // device_awaited): handed over earlier, it would tie host time to
        // its stamp however late the device came.
        sounded_ = true;
        first_sound_ = audio::SpeakerEvent{at_ns, divisor};
        first_sound_held_ = true;
        return;
    }
    // The tune went on without a device that did not come in time: its
    // changes are left out until the device calls back, and it joins the
    // tune at the next change after that.
    first_sound_held_ = false;
    if (!running_) return;
    hand_over(audio::SpeakerEvent{at_ns, divisor});
}

void AudioOutput::hand_over(const audio::SpeakerEvent& event) {
    // The queue holds seconds' worth of changes (it fills only when the
    // device has stopped calling back, and then the change is lost).
    if (!queue_.try_push(event)) ++dropped_events_;
    if (state_ == DeviceState::kOpen) resume();
}

bool AudioOutput::device_awaited() {
    if (awaited_ || !sounded_) return false;
    if (first_sound_held_ && running_) {
        // The device calls back: the first sound goes to it, and ties host
        // time to its stamp at the device's next callback.
        first_sound_held_ = false;
        hand_over(first_sound_);
    }
    const DeviceState state = state_;
    return state == DeviceState::kOpening || (state == DeviceState::kOpen && !tied_);
}

void AudioOutput::note_clock_wait(std::int64_t waited_ns, bool device_came) {
    awaited_ = true;
    clock_wait_ns_ = waited_ns;
    clock_wait_ended_ = device_came;
}

std::int64_t AudioOutput::run_ahead_ns(std::int64_t now_ns) const {
    if (state_ != DeviceState::kOpen) return 0;
    const std::int64_t lead_ns = lead_now_ns_.load(std::memory_order_relaxed);
    // Between phrases the machine runs one lead ahead, so that a sound
    // stamped after a drawing's period cost (the piano's word) reaches the
    // device as the drawing ends rather than a lead after it.
    if (last_divisor_ == 0 && now_ns - last_event_ns_ >= kPhraseGapNs) return lead_ns;
    return std::max<std::int64_t>(0, lead_ns - margin_now_ns_.load(std::memory_order_relaxed));
}

std::int64_t AudioOutput::rest_due_ns() const {
    if (state_ != DeviceState::kOpen || parked_ || last_divisor_ != 0) return INT64_MAX;
    return last_event_ns_ + kRestAfterNs;
}

void AudioOutput::rest_if_quiet(std::int64_t now_ns) {
    if (now_ns < rest_due_ns()) return;
    // The device's thread stops at the lock before its next callback; the
    // sound server plays silence meanwhile.
    SDL_LockAudioDevice(device_);
    parked_ = true;
    ++rests_;
}

void AudioOutput::device_removed(SDL_AudioDeviceID device) {
    if (state_ != DeviceState::kOpen || device != device_) return;
    close_device();
    // Opened afresh (whatever the system offers now); the clocks are tied
    // anew at its first change, and nothing waits for it.
    reopened_ = true;
    tied_ = false;
    state_ = DeviceState::kOpening;
    start();
}

void AudioOutput::finish() {
    join_opener();
    if (state_ == DeviceState::kOpen && !silenced_ && running_ && !parked_) {
        // The last change (the program always ends silent) reaches the
        // device within the margin and one buffer; wait for it, never long.
        const std::int64_t reach_ns =
            margin_max_ns_.load() + frames_to_ns(spec_.samples, spec_.freq) + kSafetyNs;
        const std::int64_t wait_ns =
            std::min(last_event_ns_ + reach_ns - clock_.now_ns(), std::int64_t{60'000'000});
        if (wait_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
    }
    close_device();
    if (state_ == DeviceState::kOpen) state_ = DeviceState::kOff;
}

std::string AudioOutput::report() const {
    if (synth_ == nullptr) return "audio: none";
    const double buffer_ms = spec_.samples * 1000.0 / spec_.freq;
    const double step_ms = audio::SpeakerSynth::kDelayFrames * 1000.0 / spec_.freq;
    const auto ms_or_0 = [](std::int64_t ns) { return ns == INT64_MAX ? 0.0 : ns / 1e6; };
    const double margin_low_ms = ms_or_0(margin_min_ns_.load());
    const double margin_high_ms = margin_max_ns_.load() / 1e6;
    const double real_span = static_cast<double>(real_span_ns_.load());
    const double drift_ppm =
        real_span > 0 ? (static_cast<double>(rendered_span_ns_.load()) / real_span - 1.0) * 1e6
                      : 0.0;
    char wait[120] = "the first sound did not wait";
    if (clock_wait_ns_ >= 0) {
        std::snprintf(wait, sizeof wait, "the program's clock waited %.1f ms for the device%s",
                      clock_wait_ns_ / 1e6, clock_wait_ended_ ? "" : ", which did not come");
    }
    char line[900];
    std::snprintf(
        line, sizeof line,
        "audio: driver %s, %d Hz, %u frames (%.2f ms); opening took %.1f ms, first callback "
        "%.1f ms after opening; %s; %llu callbacks, parked %llu times when quiet; sample clock "
        "%+.0f ppm against the system clock, %llu resyncs, %.1f ms of samples lost to a stream "
        "run dry\n"
        "audio: margin %.2f-%.2f ms (the machine runs ahead by what it lacks of a buffer and "
        "1.5 ms while a phrase plays; below 0, a phrase plays before its time), so latency (margin "
        "+ one device buffer + the step's half "
        "width) %.1f-%.1f ms; %llu events, least time to spare %.2f ms, late %llu (worst %.2f "
        "ms; the tune moved on %.1f ms with them in all), dropped %llu; host time held back "
        "%.1f ms at most when the device started",
        driver_.c_str(), spec_.freq, static_cast<unsigned>(spec_.samples), buffer_ms,
        open_ns_ / 1e6, first_callback_ns_.load() / 1e6, wait,
        static_cast<unsigned long long>(callbacks_.load()), static_cast<unsigned long long>(rests_),
        drift_ppm, static_cast<unsigned long long>(resyncs_.load()), lost_ns_.load() / 1e6,
        margin_low_ms, margin_high_ms, margin_low_ms + buffer_ms + step_ms,
        margin_high_ms + buffer_ms + step_ms, static_cast<unsigned long long>(events_.load()),
        ms_or_0(slack_min_ns_.load()), static_cast<unsigned long long>(late_events_.load()),
        worst_lateness_ns_.load() / 1e6, late_shift_ns_.load() / 1e6,
        static_cast<unsigned long long>(dropped_events_), worst_step_back_ns_.load() / 1e6);
    return line;
}

void SDLCALL AudioOutput::fill(void* self, Uint8* stream, int length_bytes) {
    auto* output = static_cast<AudioOutput*>(self);
    output->render(reinterpret_cast<float*>(stream),
                   static_cast<std::size_t>(length_bytes) / sizeof(float));
}

void AudioOutput::tie_clocks(std::int64_t real_ns, std::int64_t rendered_ns,
                             std::int64_t buffer_ns) {
    if (!started_) {
        // A device just opened: until its first change comes, host time goes
        // on from where it is.
        started_ = true;
        correction_ns_ = clock_.correction_ns();
        anchor_ns_ = rendered_ns - (real_ns + correction_ns_);
        if (!running_) {
            margin_ns_ = buffer_ns + kSafetyNs;
            margin_now_ns_ = margin_ns_;
            first_callback_ns_ = real_ns - opened_at_ns_;
            running_ = true;
        }
        window_start_ns_ = real_ns;
        window_top_ns_ = correction_ns_;
    } else {
        // What the samples say host time is now: the start of this buffer.
        const std::int64_t said_ns = rendered_ns - anchor_ns_ - real_ns;
        if (said_ns < correction_ns_ - kResyncNs) {
            anchor_ns_ -= correction_ns_ - said_ns;
            resyncs_.fetch_add(1, std::memory_order_relaxed);
            first_of_phrase_ = true;
            window_start_ns_ = real_ns;
            window_top_ns_ = correction_ns_;
        } else {
            real_span_ns_.fetch_add(real_ns - previous_callback_ns_, std::memory_order_relaxed);
            rendered_span_ns_.fetch_add(rendered_ns - previous_rendered_ns_,
                                        std::memory_order_relaxed);
            // Samples ahead of host time (a card faster than the system
            // clock): host time follows them, but by at most 0.1 % of the
            // time passed, far more than any card drifts: a sound server
            // asks in bursts after a late callback, and following a burst
            // at once moved the tune early by its size each time.
            const std::int64_t rise_ns = std::clamp<std::int64_t>(
                said_ns - correction_ns_, 0, (real_ns - previous_callback_ns_) / 1000);
            correction_ns_ += rise_ns;
            window_top_ns_ = std::max(window_top_ns_, said_ns);
            if (real_ns - window_start_ns_ >= kCatchUpWindowNs) {
                if (window_top_ns_ < correction_ns_) {
                    // Fallen behind for good: the samples are taken as
                    // lost, and events go that much earlier into them.
                    const std::int64_t lost_ns = correction_ns_ - window_top_ns_;
                    anchor_ns_ -= lost_ns;
                    lost_ns_.fetch_add(lost_ns, std::memory_order_relaxed);
                }
                window_start_ns_ = real_ns;
                window_top_ns_ = rendered_ns - anchor_ns_ - real_ns;
            }
        }
    }
    clock_.set_correction_ns(correction_ns_);

    lead_ns_ = buffer_ns + kSafetyNs;
    previous_callback_ns_ = real_ns;
    previous_rendered_ns_ = rendered_ns;
}

void AudioOutput::restart_catch_up_window(std::int64_t real_ns) {
    // Host time was just set back on purpose: what the samples said before
    // is no measure of what they say from now on.
    window_start_ns_ = real_ns;
    window_top_ns_ = correction_ns_;
}

void AudioOutput::tie_at_event(std::int64_t real_ns, std::int64_t rendered_ns, std::int64_t at_ns) {
    // This device's first change is rendered one margin after this buffer
    // starts, as if it had been stamped right now, and host time steps back
    // to its stamp (the host clock never shows time going backwards: the
    // machine just waits there).
    const std::int64_t host_ns = real_ns + correction_ns_;
    const std::int64_t tie_ns = std::max(at_ns, host_ns - kMaxStepBackNs);
    store_max(worst_step_back_ns_, host_ns - tie_ns);
    anchor_ns_ = rendered_ns - tie_ns;
    correction_ns_ = tie_ns - real_ns;
    clock_.set_correction_ns(correction_ns_);
    restart_catch_up_window(real_ns);
    if (settled_at_ns_ == INT64_MAX) settled_at_ns_ = real_ns + kSettleNs;
    first_of_phrase_ = true;
    tied_ = true;
}

void AudioOutput::shift_anchor(std::int64_t real_ns, std::int64_t rendered_ns,
                               std::int64_t late_ns) {
    // The late change plays now and the rest of the tune after it keeps
    // its rhythm: host time steps back by the lateness, so the machine
    // (and the picture) waits for the sound.
    anchor_ns_ += late_ns;
    correction_ns_ = rendered_ns - anchor_ns_ - real_ns;
    clock_.set_correction_ns(correction_ns_);
    restart_catch_up_window(real_ns);
    late_shift_ns_.fetch_add(late_ns, std::memory_order_relaxed);
}

void AudioOutput::render(float* out, std::size_t frames) {
    const std::int64_t real_ns = clock_.real_ns();
    const std::int64_t rendered_ns = synth_->rendered_until_ns();
    tie_clocks(real_ns, rendered_ns, frames_to_ns(static_cast<std::int64_t>(frames), spec_.freq));

    // Events the synthesiser has no room for yet stay queued for the next
    // callback.
    audio::SpeakerEvent event;
    while (synth_->pending_room() > 0 && queue_.try_pop(event)) {
        if (tie_pending_) {
            tie_pending_ = false;
            tie_at_event(real_ns, rendered_ns, event.at_ns);
        }
        const bool settled = real_ns >= settled_at_ns_;
        if (event.divisor != 0 && previous_divisor_ == 0 &&
            (first_of_phrase_ || event.at_ns - previous_at_ns_ >= kPhraseGapNs)) {
            // A phrase starts: it plays as soon as the device can, at the
            // start of this buffer, or up to one lead before its own time
            // when that is still further off (a sound stamped ahead, as
            // after the drawing that comes with a key: at most 6.8 ms
            // before the period machine would have sounded it, and a
            // frame's time before the picture shows). The rest of the
            // phrase keeps that margin; the host lets the machine run
            // ahead of real time by what the margin lacks of a lead
            // (run_ahead_ns), so that they come in time for it. Later than
            // one lead it is late.
            const std::int64_t host_ns = rendered_ns - anchor_ns_;
            const std::int64_t late_ns = host_ns - event.at_ns - lead_ns_;
            if (late_ns > 0) {
                late_events_.fetch_add(1, std::memory_order_relaxed);
                store_max(worst_lateness_ns_, late_ns);
            }
            margin_ns_ = std::clamp<std::int64_t>(host_ns - event.at_ns, -lead_ns_, kMaxMarginNs);
            first_of_phrase_ = false;
        }
        previous_divisor_ = event.divisor;
        previous_at_ns_ = event.at_ns;
        std::int64_t at_ns = event.at_ns + anchor_ns_ + margin_ns_;
        if (at_ns < rendered_ns) {
            late_events_.fetch_add(1, std::memory_order_relaxed);
            store_max(worst_lateness_ns_, rendered_ns - at_ns);
            if (settled) {
                // Take the lesson: raise the margin so that this event's
                // like is in time, within the latency's limit.
                margin_ns_ = std::min(margin_ns_ + (rendered_ns - at_ns) + kSafetyNs, kMaxMarginNs);
                at_ns = event.at_ns + anchor_ns_ + margin_ns_;
            }
            if (at_ns < rendered_ns) {
                shift_anchor(real_ns, rendered_ns, rendered_ns - at_ns);
                at_ns = rendered_ns;
            }
        }
        if (settled) store_min(slack_min_ns_, at_ns - rendered_ns);
        events_.fetch_add(1, std::memory_order_relaxed);
        synth_->push(audio::SpeakerEvent{at_ns, event.divisor});
    }
    margin_now_ns_.store(margin_ns_, std::memory_order_relaxed);
    lead_now_ns_.store(lead_ns_, std::memory_order_relaxed);
    if (real_ns >= settled_at_ns_) {
        store_min(margin_min_ns_, margin_ns_);
        store_max(margin_max_ns_, margin_ns_);
    }

    synth_->render(out, frames);
    if (silenced_.load(std::memory_order_relaxed)) std::fill(out, out + frames, 0.0f);
    callbacks_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace pobo::sdl
