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

// Added to the one buffer of margin: the program thread wakes from its
// sleeps up to a millisecond late, and its handing over is that late.
constexpr std::int64_t kSafetyNs = 1'500'000;
// An event that came late anyway raises the margin so that its like is in
// time, but never above this: with one device buffer and the step's half
// width the latency stays within 30 ms. Later events play at once.
constexpr std::int64_t kMaxMarginNs = 22'000'000;
// A raised margin sinks back by 500 us a second: slow enough that the
// shift between neighbouring events (under 3 us a callback) is inaudible.
constexpr double kSinkRate = 500e-6;
// Late events in the first moments after the first change (a device still
// settling) play at once without raising the margin.
constexpr std::int64_t kSettleNs = 250'000'000;
// The device stalled this long (an underrun, a suspended stream): host time
// goes on from where it was instead of waiting for the lost samples.
constexpr std::int64_t kResyncNs = 50'000'000;
// A device's first change pulls host time back to its stamp by at most
// this much (a device slow to start); older changes play at once.
constexpr std::int64_t kMaxStepBackNs = 250'000'000;
// The device is closed after the speaker has been silent this long: long
// enough that the filters' tails have died away and that the pauses
// within a picture's sounds keep it open.
constexpr std::int64_t kRestAfterNs = 3'000'000'000;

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
    close_device();
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::enable(int volume_percent) {
    settings_.sample_rate_hz = kSampleRateHz;
    settings_.peak_dbfs = peak_dbfs_for_volume(std::clamp(volume_percent, 1, 100));
    available_ = true;
}

bool AudioOutput::open_device() {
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
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    started_ = false;
    tie_pending_ = true;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, allowed);
    if (device_ == 0) {
        want.samples = kFallbackBufferFrames;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, allowed);
    }
    if (device_ == 0) return false;
    if (synth_ == nullptr || spec_.freq != settings_.sample_rate_hz) {
        // The callback is not running yet: the device starts paused.
        settings_.sample_rate_hz = spec_.freq;
        synth_ = std::make_unique<audio::SpeakerSynth>(settings_);
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver != nullptr ? driver : "?";
    SDL_PauseAudioDevice(device_, 0);
    opened_at_ns_ = clock_.real_ns();
    worst_open_ns_ = std::max(worst_open_ns_, opened_at_ns_ - start_ns);
    return true;
}

void AudioOutput::close_device() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // returns once its thread has ended
    device_ = 0;
}

void AudioOutput::speaker(std::int64_t at_ns, std::uint16_t divisor) {
    if (!available_) return;
    last_event_ns_ = at_ns;
    last_divisor_ = divisor;
    // A closed device is silent already.
    if (device_ == 0 && divisor == 0) return;
    // The queue holds seconds' worth of changes; it fills only when the
    // device has stopped calling back, and then the change is lost.
    if (!queue_.try_push(audio::SpeakerEvent{at_ns, divisor})) ++dropped_events_;
    if (device_ == 0 && !open_device()) {
        // The synthesiser is made at the first opening that works.
        const char* what = synth_ == nullptr ? "no sound device" : "the sound device is gone";
        std::fprintf(stderr, "pobo-klimpa: %s, playing silently: %s\n", what, SDL_GetError());
        available_ = false;
    }
}

std::int64_t AudioOutput::rest_due_ns() const {
    if (device_ == 0 || last_divisor_ != 0) return INT64_MAX;
    return last_event_ns_ + kRestAfterNs;
}

void AudioOutput::rest_if_quiet(std::int64_t now_ns) {
    if (now_ns < rest_due_ns()) return;
    close_device();
    ++rests_;
}

void AudioOutput::finish() {
    if (device_ != 0 && !silenced_ && running_) {
        // The last change (the program always ends silent) reaches the
        // device within the margin and one buffer; wait for it, never long.
        const std::int64_t reach_ns =
            margin_max_ns_.load() + frames_to_ns(spec_.samples, spec_.freq) + kSafetyNs;
        const std::int64_t wait_ns =
            std::min(last_event_ns_ + reach_ns - clock_.now_ns(), std::int64_t{60'000'000});
        if (wait_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
    }
    close_device();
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
    char line[700];
    std::snprintf(
        line, sizeof line,
        "audio: driver %s, %d Hz, %u frames (%.2f ms); first callback %.1f ms after opening, "
        "opening took %.1f ms at most; %llu callbacks, closed %llu times when quiet; sample "
        "clock %+.0f ppm against the system clock, %llu resyncs\n"
        "audio: margin %.2f-%.2f ms, so latency (margin + one device buffer + the step's half "
        "width) %.1f-%.1f ms; %llu events, least time to spare %.2f ms, late %llu (worst %.2f "
        "ms), dropped %llu; host time held back %.1f ms at most when a device started",
        driver_.c_str(), spec_.freq, static_cast<unsigned>(spec_.samples), buffer_ms,
        first_callback_ns_.load() / 1e6, worst_open_ns_ / 1e6,
        static_cast<unsigned long long>(callbacks_.load()), static_cast<unsigned long long>(rests_),
        drift_ppm, static_cast<unsigned long long>(resyncs_.load()), margin_low_ms, margin_high_ms,
        margin_low_ms + buffer_ms + step_ms, margin_high_ms + buffer_ms + step_ms,
        static_cast<unsigned long long>(events_.load()), ms_or_0(slack_min_ns_.load()),
        static_cast<unsigned long long>(late_events_.load()), worst_lateness_ns_.load() / 1e6,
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
            first_callback_ns_ = real_ns - opened_at_ns_;
            running_ = true;
        }
    } else {
        // Host time now is what the samples say: the start of this buffer.
        std::int64_t correction_ns = rendered_ns - anchor_ns_ - real_ns;
        if (correction_ns < correction_ns_ - kResyncNs) {
            anchor_ns_ -= correction_ns_ - correction_ns;
            correction_ns = correction_ns_;
            resyncs_.fetch_add(1, std::memory_order_relaxed);
        }
        correction_ns_ = correction_ns;
        real_span_ns_.fetch_add(real_ns - previous_callback_ns_, std::memory_order_relaxed);
        rendered_span_ns_.fetch_add(rendered_ns - previous_rendered_ns_, std::memory_order_relaxed);
    }
    clock_.set_correction_ns(correction_ns_);

    const std::int64_t floor_ns = buffer_ns + kSafetyNs;
    if (margin_ns_ > floor_ns) {
        const auto sink_ns = static_cast<std::int64_t>(
            static_cast<double>(real_ns - previous_callback_ns_) * kSinkRate);
        margin_ns_ -= std::min(margin_ns_ - floor_ns, sink_ns);
    } else {
        margin_ns_ = floor_ns;
    }
    previous_callback_ns_ = real_ns;
    previous_rendered_ns_ = rendered_ns;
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
    if (settled_at_ns_ == INT64_MAX) settled_at_ns_ = real_ns + kSettleNs;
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
        std::int64_t at_ns = event.at_ns + anchor_ns_ + margin_ns_;
        if (at_ns < rendered_ns && settled) {
            // Take the lesson: raise the margin so that this event and its
            // like are in time, within the latency's limit.
            margin_ns_ = std::min(margin_ns_ + (rendered_ns - at_ns) + kSafetyNs, kMaxMarginNs);
            at_ns = event.at_ns + anchor_ns_ + margin_ns_;
        }
        if (at_ns < rendered_ns) {
            late_events_.fetch_add(1, std::memory_order_relaxed);
            store_max(worst_lateness_ns_, rendered_ns - at_ns);
        }
        if (settled) store_min(slack_min_ns_, at_ns - rendered_ns);
        events_.fetch_add(1, std::memory_order_relaxed);
        synth_->push(audio::SpeakerEvent{at_ns, event.divisor});
    }
    if (real_ns >= settled_at_ns_) {
        store_min(margin_min_ns_, margin_ns_);
        store_max(margin_max_ns_, margin_ns_);
    }

    synth_->render(out, frames);
    if (silenced_.load(std::memory_order_relaxed)) std::fill(out, out + frames, 0.0f);
    callbacks_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace pobo::sdl
