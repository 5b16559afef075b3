// pobo-klimpa: the toy on the desktop, full screen, with sound.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>

#include "hosts/sdl/quit_signals.h"
#include "hosts/sdl/sdl_host.h"
#include "platform/machine.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    pobo::sdl::HostOptions options;
    CLI::App app{
        "Pobo Klimpa: a keyboard toy for small children. Every key shows a picture, plays a "
        "tune or starts a little game. Esc then y ends it, and so does Ctrl-C.",
        "pobo-klimpa"};
    app.add_flag("--window", options.window.windowed,
                 "Play in a window instead of full screen (the keyboard is then not held)");
    app.add_option("--display", options.window.display_index,
                   "Which monitor, counted from 0 (default: the one under the mouse pointer)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--volume", options.volume_percent,
                   "Loudness from 0 to 100 (default 60); even 100 peaks at -6 dBFS")
        ->check(CLI::Range(0, 100));
    app.add_flag("--mute", options.mute, "No sound at all");
    app.set_version_flag("--version", "pobo-klimpa " POBO_VERSION);
    app.footer(
        "Environment: POBO_SDL_REPORT=1 prints figures on the window, the frames and the sound "
        "on exit; SDL_FRAMEBUFFER_ACCELERATION=1 draws through OpenGL with vsync; "
        "SDL_AUDIODRIVER picks SDL's sound driver.");
    app.failure_message(CLI::FailureMessage::help);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end here with status 0; a wrong option with
        // the usage and status 2.
        const int code = app.exit(error);
        return code == 0 ? 0 : 2;
    }

    // Before any other thread starts: they all inherit the blocked signals.
    pobo::sdl::QuitSignals signals;
    pobo::Machine machine;
    int status = 1;
    {
        pobo::sdl::SdlHost host(machine, signals, options);
        machine.attach(&host);
        try {
            status = pobo::run_program(machine, pobo::ProgramConfig::built_in());
        } catch (const pobo::ProgramExit& exit) {
            status = exit.status;
        }
        host.finish();
        if (std::getenv("POBO_SDL_REPORT") != nullptr) {
            std::fprintf(stderr, "%s\n", host.report().c_str());
        }
        machine.attach(nullptr);
    }
    return status;
}
