// The desktop host: real time, an SDL2 window, the real keyboard and the
// sound device. The program runs on the main thread and hands control to
// the host whenever the machine clock reaches the moment the host asked
// for; the host then sleeps (never spins) until real time has caught up,
// takes the keys that arrived, and presents a frame when the screen
// changed and a display refresh has passed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/display.h"
#include "hosts/sdl/host_clock.h"
#include "hosts/sdl/key_log.h"
#include "hosts/sdl/quit_signals.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/non_copyable.h"

namespace pobo::sdl {

struct HostOptions {
    WindowOptions window;
    int volume_percent = 60;  // 0-100; 0 is silent
    bool mute = false;
};

class SdlHost final : public Host, private NonCopyable {
public:
    // Opens the window and (on a helper thread, beside it) the sound
    // device, whatever of them there is.
    // Without a window the machine is told its graphics are unavailable.
    SdlHost(Machine& machine, QuitSignals& signals, const HostOptions& options);
    ~SdlHost() override;

    std::int64_t now_ns() override { return clock_.now_ns(); }
    std::int64_t wait_until_ns(std::int64_t t_ns) override;
    void wait_for_key() override;
    void present(const Screen& screen) override;
    void speaker(std::int64_t at_ns, std::uint16_t divisor, std::int16_t freq_hz) override;

    // The run is over: lets the last sound play out and closes the device.
    void finish();
    // Lines on the window and the sound, for POBO_SDL_REPORT.
    std::string report() const;

private:
    void pump();
    void handle(const SDL_Event& event);
    void type(Keystroke key);
    void request_quit();
    // The desktop asked the window to close (its close button, Alt+F4).
    void close_requested();
    void end_if_quit_overdue(std::int64_t now_ns);
    [[noreturn]] void end_run();
    bool frame_wanted() const;
    void present_if_due(std::int64_t now_ns);
    void sleep_until(std::int64_t wake_ns, std::int64_t now_ns);
    void wait_for_sound_device();
    // The start-up's steps, in order (see sdl_host.cpp).
    void set_up_sdl();
    void open_sound_device(int volume_percent);
    void start_program_time_ahead();
    void start_program_time();

    Machine& machine_;
    QuitSignals& signals_;
    HostClock clock_;
    AudioOutput audio_{clock_};
    Display display_;
    // POBO_KEY_LOG: the keystrokes typed, for tests.
    KeyLog key_log_;
    bool events_ready_ = false;  // SDL's event queue is running
    std::int64_t last_pump_ns_ = INT64_MIN / 2;
    std::int64_t last_present_ns_ = INT64_MIN / 2;
    bool needs_redraw_ = false;
    // A key press already typed that the desktop may echo as text input.
    bool drop_next_text_ = false;
    bool quit_requested_ = false;
    bool windowed_ = false;  // --window: a close request ends the toy
    bool close_ignored_noted_ = false;
    std::int64_t quit_deadline_ns_ = 0;
    // Figures for report(): how far real time ran ahead of the machine
    // clock when the program handed over, and the longest frame.
    std::int64_t window_opened_ns_ = 0;  // real time since the host's start
    std::int64_t first_frame_ns_ = 0;    // real time since the window opened
    std::int64_t worst_lag_ns_ = 0;
    std::int64_t worst_lag_at_ns_ = 0;
    std::int64_t worst_present_ns_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace pobo::sdl
