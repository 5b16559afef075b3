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

double peak_dbfs_for_volume(int volume_percent) {
    // -6 dBFS at 100 and 30 dB less at 0: a full square wave is loud, and
    // a small child sits close to the speakers.
    return -6.0 - 30.0 * (1.0 - volume_percent / 100.0);
}

std::int64_t frames_to_ns(std::int64_t frames, int rate_hz) {
    return frames * 1'000'000'000 / rate_hz;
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
    const std::int64_t opened_at_ns = clock_.real_ns();
    sound_clock_.device_opened(opened_at_ns);
    open_ns_ = opened_at_ns - start_ns;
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
    sound_clock_.note_change(at_ns, divisor);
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
    if (!sound_clock_.running()) return;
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
    if (first_sound_held_ && sound_clock_.running()) {
        // The device calls back: the first sound goes to it, and ties host
        // time to its stamp at the device's next callback.
        first_sound_held_ = false;
        hand_over(first_sound_);
    }
    const DeviceState state = state_;
    return state == DeviceState::kOpening || (state == DeviceState::kOpen && !sound_clock_.tied());
}

void AudioOutput::note_clock_wait(std::int64_t waited_ns, bool device_came) {
    awaited_ = true;
    clock_wait_ns_ = waited_ns;
    clock_wait_ended_ = device_came;
}

std::int64_t AudioOutput::run_ahead_ns(std::int64_t now_ns) const {
    if (state_ != DeviceState::kOpen) return 0;
    return sound_clock_.run_ahead_ns(now_ns);
}

std::int64_t AudioOutput::rest_due_ns() const {
    if (state_ != DeviceState::kOpen || parked_) return INT64_MAX;
    return sound_clock_.rest_due_ns();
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
    sound_clock_.device_closed();
    state_ = DeviceState::kOpening;
    start();
}

void AudioOutput::finish() {
    join_opener();
    if (state_ == DeviceState::kOpen && !silenced_ && sound_clock_.running() && !parked_) {
        // The last change (the program always ends silent) reaches the
        // device within the margin and one buffer; wait for it, never long.
        const std::int64_t heard_ns =
            sound_clock_.last_change_heard_ns(frames_to_ns(spec_.samples, spec_.freq));
        const std::int64_t wait_ns = std::min(heard_ns - clock_.now_ns(), std::int64_t{60'000'000});
        if (wait_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
    }
    close_device();
    if (state_ == DeviceState::kOpen) state_ = DeviceState::kOff;
}

std::string AudioOutput::report() const {
    if (synth_ == nullptr) return "audio: none";
    audio::SoundReport report;
    report.driver = driver_;
    report.rate_hz = spec_.freq;
    report.buffer_frames = spec_.samples;
    report.step_delay_frames = audio::SpeakerSynth::kDelayFrames;
    report.open_ns = open_ns_;
    report.clock_wait_ns = clock_wait_ns_;
    report.clock_wait_ended = clock_wait_ended_;
    report.rests = rests_;
    report.dropped_events = dropped_events_;
    // The callback's figures, read while it cannot run.
    const bool lock = state_ == DeviceState::kOpen && device_ != 0 && !parked_;
    if (lock) SDL_LockAudioDevice(device_);
    report.clock = sound_clock_.figures();
    if (report.clock.callbacks > 0) report.thread = describe(thread_priority_);
    if (lock) SDL_UnlockAudioDevice(device_);
    return audio::format_sound_report(report);
}

void SDLCALL AudioOutput::fill(void* self, Uint8* stream, int length_bytes) {
    auto* output = static_cast<AudioOutput*>(self);
    output->render(reinterpret_cast<float*>(stream),
                   static_cast<std::size_t>(length_bytes) / sizeof(float));
}

void AudioOutput::render(float* out, std::size_t frames) {
    if (sound_clock_.figures().callbacks == 0) thread_priority_ = raise_this_thread();
    sound_clock_.begin_callback(clock_.real_ns(), synth_->rendered_until_ns(),
                                frames_to_ns(static_cast<std::int64_t>(frames), spec_.freq),
                                clock_.correction_ns());
    clock_.set_correction_ns(sound_clock_.correction_ns());
    // Changes the synthesiser has no room for yet stay queued for the next
    // callback.
    audio::SpeakerEvent event;
    while (synth_->pending_room() > 0 && queue_.try_pop(event)) {
        synth_->push(audio::SpeakerEvent{sound_clock_.place(event), event.divisor});
    }
    clock_.set_correction_ns(sound_clock_.correction_ns());
    sound_clock_.end_callback();

    synth_->render(out, frames);
    if (silenced_.load(std::memory_order_relaxed)) std::fill(out, out + frames, 0.0f);
}

}  // namespace pobo::sdl
