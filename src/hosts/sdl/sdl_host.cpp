#include "hosts/sdl/sdl_host.h"

#include <algorithm>
#include <cstdio>

#include "hosts/sdl/event_wait.h"
#include "hosts/sdl/key_translation.h"

namespace pobo::sdl {

namespace {

// A wait that is called very often (every keyboard test) only looks at the
// event queue when this much real time has passed.
constexpr std::int64_t kPumpIntervalNs = 1'000'000;
// A wait this close to its time does not sleep: sleeps are in whole
// milliseconds, and the next wait makes up the difference.
constexpr std::int64_t kSleepSlackNs = 500'000;
// After a quit request the program has this long to read its Ctrl-C and end
// itself; a program busy elsewhere (a long tune) is ended by the host.
// Closing the window and the sound device then takes 30-70 ms (more on a
// busy machine), and the process must be gone within 300 ms of the request.
constexpr std::int64_t kQuitGraceNs = 150'000'000;
// A key wait wakes this often with no event, only so that SDL can keep the
// X screensaver from blanking the screen (it resets it while pumping
// events); a key wakes the wait at once.
constexpr int kKeepAwakeMs = 25'000;
// The longest sleep while the sound device runs (see wait_until_ns).
constexpr std::int64_t kSoundSleepNs = 20'000'000;
// How long before the window opened the program's time starts: enough for
// its first picture (the logo's frame is drawn 44 ms in), and below the
// machine's own limit (Machine::kMaxLagNs), past which a machine that far
// behind jumps forward rather than make the time up.
constexpr std::int64_t kHeadStartNs = Machine::kMaxLagNs - 4'000'000;
static_assert(kHeadStartNs > 44'000'000 && kHeadStartNs < Machine::kMaxLagNs);
// The longest the program's clock waits for the sound device at the first
// sound. Opened beside the window's set-up, a device on an awake sound
// server kept the clock waiting 0-2.2 ms (6.5 ms under a load of two busy
// threads a core); a server whose sink idles in long blocks first called
// back 1.6-1.8 s after opening (docs/performance.md, "The sound device at
// the start"). Past this bound the tune goes on without the device, which
// joins it at its first change after it calls back.
constexpr std::int64_t kDeviceWaitNs = 100'000'000;

}  // namespace

// --- the start-up ----------------------------------------------------------
//
// The start, in order (main has already quieted the libraries and blocked
// the quit signals). Beside each step, the plain way and what the step
// saves of exec to the first frame of the logo, measured A/B
// (docs/performance.md, "What each start-up step saves"):
//   1. set_up_sdl: hints, SDL's events, quit signals into SDL's queue.
//   2. open_sound_device: the device opens on a helper thread beside the
//      window's set-up, paused. Plain: opened after the first frame; the
//      first frame's time is the same, but the logo's first note waited
//      for the device.
//   3. Display::open: the window, shown (without hanging on a window
//      manager that does not answer) and covering the display.
//   4. start_program_time_ahead: the program's time starts kHeadStartNs
//      before the window opened and stands still there until the first
//      frame is out. Plain: the time starts when the window opens, and the
//      logo comes a frame after the first: 55 ms later.
//   5. the first frame (present, once the machine has made up the head
//      start): sent as rectangles that the X server fills, where it can
//      (Display). Plain: the window image, which the X server then reads
//      for the first time: 9 ms later.
//   6. start_program_time, once the first frame is out: the program's time
//      runs on from where it stood, and the sound with it.

SdlHost::SdlHost(Machine& machine, QuitSignals& signals, const HostOptions& options)
    : machine_(machine), signals_(signals), windowed_(options.window.windowed) {
    set_up_sdl();
    if (!options.mute && options.volume_percent > 0) open_sound_device(options.volume_percent);
    if (!display_.open(options.window)) machine_.graphics_available = false;
    start_program_time_ahead();
    if (!display_.is_open()) start_program_time();
}

void SdlHost::set_up_sdl() {
    // The quit signals are taken by our own watcher thread.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A close request for the window is its own event (see handle): SDL
    // does not turn it into a quit as well, so a quit event only ever
    // comes from a signal or from SDL losing its display.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Pobo Klimpa");
    // The sound device's thread fills a 5 ms buffer: on a busy machine a
    // thread of ordinary priority is often woken too late for it, and the
    // stream runs dry. Real-time scheduling (granted by the system, or on a
    // desktop through its RealtimeKit, as the sound server gets it) keeps
    // it in time; where neither grants it the thread keeps SDL's highest
    // ordinary priority.
    SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
    SDL_Init(0);
    events_ready_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (events_ready_) {
        signals_.set_notifier([] {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        });
    }
}

void SdlHost::open_sound_device(int volume_percent) {
    // Opened beside the window's set-up, the device is ready by the logo's
    // first note; it plays once the program's time runs.
    audio_.enable(volume_percent);
    audio_.start();
}

void SdlHost::start_program_time_ahead() {
    // The machine makes the head start up at once (drawing into its own
    // framebuffer needs no window), so the window's first frame already
    // shows the program's first picture: the cleared screen and the logo's
    // box and frame.
    window_opened_ns_ = clock_.real_ns();
    clock_.start_held_at(kHeadStartNs);
}

void SdlHost::start_program_time() {
    clock_.go_on();
    audio_.allow_playing();
}

SdlHost::~SdlHost() {
    signals_.set_notifier(nullptr);
    audio_.finish();
    display_.close();
    SDL_Quit();
}

void SdlHost::finish() {
    audio_.finish();
}

std::string SdlHost::report() const {
    char line[400];
    std::snprintf(line, sizeof line,
                  "host: window open at %.1f ms, the program's time started %.1f ms before, "
                  "first frame at %.1f ms; %llu frames, longest %.2f ms; real time ahead of the "
                  "machine clock by %.2f ms at worst (at %.0f ms)",
                  window_opened_ns_ / 1e6, kHeadStartNs / 1e6,
                  (window_opened_ns_ + first_frame_ns_) / 1e6,
                  static_cast<unsigned long long>(frames_), worst_present_ns_ / 1e6,
                  worst_lag_ns_ / 1e6, worst_lag_at_ns_ / 1e6);
    return display_.report() + "\n" + line + "\n" + audio_.report();
}

// --- time ----------------------------------------------------------------

std::int64_t SdlHost::wait_until_ns(std::int64_t t_ns) {
    std::int64_t now = clock_.now_ns();
    // Until the first frame the machine makes up its head start; after that
    // the figure shows how well the host keeps up.
    if (frames_ > 0 && now - t_ns > worst_lag_ns_) {
        worst_lag_ns_ = now - t_ns;
        worst_lag_at_ns_ = now;
    }
    if (frames_ == 0 && display_.is_open()) {
        // Making up the head start (host time stands still meanwhile); the
        // first frame shows the picture once the machine has reached it.
        if (t_ns < now) return t_ns + Machine::kSyncStepNs;
        present(machine_.screen);
        now = clock_.now_ns();
    }
    if (now - last_pump_ns_ >= kPumpIntervalNs) {
        pump();
        present_if_due(now);
    }
    end_if_quit_overdue(now);
    // While a phrase of sound plays the machine runs a little ahead, so that
    // its next change reaches the device in time (see AudioOutput).
    const std::int64_t until_ns = t_ns - audio_.run_ahead_ns(now);
    while (until_ns - now > kSleepSlackNs) {
        std::int64_t wake_ns = until_ns;
        if (frame_wanted())
            wake_ns = std::min(wake_ns, last_present_ns_ + display_.frame_period_ns());
        if (quit_requested_) wake_ns = std::min(wake_ns, quit_deadline_ns_);
        // While a sound device runs, host time follows its sample clock,
        // which may run a few percent off the system clock that the sleep
        // is counted in: a long sleep would end late (a disk device 1.4%
        // fast made a 210 ms note end 3 ms late, past the events' margin).
        if (audio_.is_running()) wake_ns = std::min(wake_ns, now + kSoundSleepNs);
        sleep_until(wake_ns, now);
        pump();
        now = clock_.now_ns();
        present_if_due(now);
        end_if_quit_overdue(now);
    }
    return t_ns + Machine::kSyncStepNs;
}

void SdlHost::sleep_until(std::int64_t wake_ns, std::int64_t now_ns) {
    if (!display_.is_open()) {
        // No window, so no SDL event to wake on; a quit signal still does.
        signals_.sleep_until(std::chrono::steady_clock::now() +
                             std::chrono::nanoseconds(wake_ns - now_ns));
        return;
    }
    const auto timeout_ms =
        static_cast<int>(std::max<std::int64_t>(1, (wake_ns - now_ns + 500'000) / 1'000'000));
    SDL_Event event;
    if (wait_event_within(event, timeout_ms)) handle(event);
}

void SdlHost::wait_for_key() {
    if (!display_.is_open()) {
        // Without a window no key can come (the program normally ends at its
        // first drawing before it gets here); end the run rather than hang.
        std::fprintf(stderr, "pobo-klimpa: no window to take keys from; ending\n");
        end_run();
    }
    pump();
    if (frame_wanted()) present(machine_.screen);
    while (!machine_.keyboard.has_byte()) {
        // The Ctrl-C typed for a quit request has been read, and the program
        // still waits: it did not take it as the end, so the host ends it.
        if (quit_requested_) end_run();
        // Wake to close the sound device once it has been quiet long enough.
        const std::int64_t rest_in_ns = audio_.rest_due_ns() - clock_.now_ns();
        const int timeout_ms =
            static_cast<int>(std::clamp<std::int64_t>(rest_in_ns / 1'000'000 + 1, 1, kKeepAwakeMs));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout_ms) != 0) handle(event);
        pump();
        if (needs_redraw_) present(machine_.screen);
    }
}

// --- screen ----------------------------------------------------------------

bool SdlHost::frame_wanted() const {
    return display_.is_open() && (needs_redraw_ || !display_.shows(machine_.screen));
}

void SdlHost::present_if_due(std::int64_t now_ns) {
    if (frame_wanted() && now_ns + kSleepSlackNs >= last_present_ns_ + display_.frame_period_ns()) {
        present(machine_.screen);
    }
}

void SdlHost::present(const Screen& screen) {
    if (!display_.is_open()) return;
    const std::int64_t start_ns = clock_.real_ns();
    display_.show(screen);
    worst_present_ns_ = std::max(worst_present_ns_, clock_.real_ns() - start_ns);
    last_present_ns_ = clock_.now_ns();
    if (frames_ == 0) {
        first_frame_ns_ = clock_.real_ns() - window_opened_ns_;
        start_program_time();
    }
    ++frames_;
    needs_redraw_ = false;
}

// --- sound -----------------------------------------------------------------

void SdlHost::speaker(std::int64_t at_ns, std::uint16_t divisor, std::int16_t) {
    audio_.speaker(at_ns, divisor);
    if (audio_.device_awaited()) wait_for_sound_device();
}

void SdlHost::wait_for_sound_device() {
    // The screen shows what the program drew up to the sound; then the
    // machine stands still, and the screen with it, and keys are taken
    // meanwhile.
    if (frame_wanted()) present(machine_.screen);
    clock_.hold();
    while (audio_.device_awaited() && !quit_requested_ && clock_.held_ns() < kDeviceWaitNs) {
        if (display_.is_open()) {
            SDL_Event event;
            if (wait_event_within(event, 1)) handle(event);
        } else {
            signals_.sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
        }
        pump();
    }
    const std::int64_t waited_ns = clock_.held_ns();
    const bool came = !audio_.device_awaited();
    // A device that came tied host time to the sound's stamp; without one,
    // host time goes on from where it stood.
    if (came) {
        clock_.go_on_with_device();
    } else {
        clock_.go_on();
    }
    audio_.note_clock_wait(waited_ns, came);
}

// --- keys and window events ------------------------------------------------

void SdlHost::pump() {
    last_pump_ns_ = clock_.now_ns();
    if (events_ready_) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) handle(event);
    }
    // Without SDL's event queue a signal only leaves its flag.
    if (signals_.requested() && !quit_requested_) request_quit();
    audio_.rest_if_quiet(last_pump_ns_);
}

void SdlHost::type(Keystroke key) {
    key_log_.note(key);
    machine_.keyboard.push(key);
}

void SdlHost::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // A quit signal (our watcher's notifier), or the display gone.
            request_quit();
            break;
        case SDL_AUDIODEVICEREMOVED:
            if (event.adevice.iscapture == 0) audio_.device_removed(event.adevice.which);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    close_requested();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    display_.focus_lost();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                    display_.invalidate();
                    needs_redraw_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN: {
            const auto key = keystroke_for_key_down(event.key.keysym);
            if (key) type(*key);
            drop_next_text_ = key && key_down_may_echo_text(event.key.keysym);
            break;
        }
        case SDL_TEXTINPUT:
            if (drop_next_text_) {
                drop_next_text_ = false;
                break;
            }
            for (const char byte : bytes_for_text(event.text.text)) {
                type(Keystroke{static_cast<std::uint8_t>(byte), 0, false});
            }
            break;
        default:
            break;
    }
}

// --- ending ----------------------------------------------------------------

void SdlHost::close_requested() {
    if (windowed_) {
        request_quit();
        return;
    }
    // In full screen the desktop asks the window to close when a child
    // presses Alt+F4 (or the compositor's own close key): the toy stays.
    // Esc then y, Ctrl-C and a quit signal still end it.
    if (!close_ignored_noted_) {
        std::fprintf(stderr,
                     "pobo-klimpa: a close request from the desktop is ignored in full screen; "
                     "Esc then y ends the toy\n");
        close_ignored_noted_ = true;
    }
}

void SdlHost::request_quit() {
    // The run ends now, whichever way: the sound stops at once rather than
    // play on through a tune until the program or the deadline ends it.
    audio_.silence_now();
    // Like Ctrl-C typed at once: the buffer is emptied so that the program's
    // next read takes it.
    machine_.keyboard.clear();
    machine_.keyboard.push(Keystroke{3, 0, false});
    if (!quit_requested_) {
        quit_requested_ = true;
        quit_deadline_ns_ = clock_.now_ns() + kQuitGraceNs;
    }
}

void SdlHost::end_if_quit_overdue(std::int64_t now_ns) {
    if (quit_requested_ && now_ns >= quit_deadline_ns_) end_run();
}

void SdlHost::end_run() {
    // The program's own emergency exit ends with status 1 and the speaker
    // silent; this is the same end for a program that did not get there.
    audio_.silence_now();
    throw ProgramExit{1};
}

}  // namespace pobo::sdl
