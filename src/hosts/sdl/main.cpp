// pobo-klimpa: the toy on the desktop, full screen, with sound.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>

#include "hosts/desktop/settings_file.h"
#include "hosts/sdl/parent_notice.h"
#include "hosts/sdl/quiet_libraries.h"
#include "hosts/sdl/quit_signals.h"
#include "hosts/sdl/sdl_host.h"
#include "platform/machine.h"
#include "shell/program.h"

// Runs in a fixed order: options, settings, process-wide set-up, then the machine with its host.
// Returns 0 after --help or --version, 2 for a wrong option, and otherwise the program's own
// status.
int main(int argc, char** argv) {
    // Before anything is printed (--help, --version, a wrong option).
    pobo::sdl::reach_parent_console();
    pobo::sdl::HostOptions options;
    CLI::App app{
        "Pobo Klimpa: a keyboard toy for small children. Every key shows a picture, plays a "
        "tune or starts a little game. Esc then y ends it, and so does Ctrl-C.",
        "pobo-klimpa"};
    // CLI11 keeps references to these variables and writes them during parse, so they must outlive
    // it; an option not given leaves its default alone.
    app.add_flag("--window", options.window.windowed,
                 "Play in a window instead of full screen (the keyboard is then not held)");
    // The check refuses negative numbers, so -1 keeps its one meaning: no monitor was chosen.
    app.add_option("--display", options.window.display_index,
                   "Which monitor, counted from 0 (default: the one under the mouse pointer)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--volume", options.volume_percent,
                   "Loudness from 0 to 100 (default 60); even 100 peaks at -6 dBFS")
        ->check(CLI::Range(0, 100));
    app.add_flag("--mute", options.mute, "No sound at all");
    std::string names;
    app.add_option("--names", names,
                   "The children's names, such as ANNA,BEN: at most two, at most 12 printable "
                   "ASCII characters each, letters made capitals (default: the names line of "
                   "the settings file, else those fixed when the toy was built)");
    app.set_version_flag("--version", "pobo-klimpa " POBO_VERSION);
    app.footer(
        std::string("Settings file: ") + pobo::desktop::kSettingsPlace +
        "; a line such as 'names = ANNA, BEN' names the children, and a line starting with # "
        "is a comment.\n"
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
        // CLI11 has a different nonzero code for each kind of error; all become 2.
        return code == 0 ? 0 : 2;
    }

    std::string problem;
    // Counts the option instead of testing the string, so an explicit --names "" still reaches
    // config_for_run as a given value, not as nullopt.
    const pobo::ProgramConfig config = pobo::desktop::config_for_run(
        app.count("--names") > 0 ? std::optional<std::string>(names) : std::nullopt,
        pobo::desktop::settings_path(), problem);
    // A problem is reported but doesn't end the run: config is used either way.
    if (!problem.empty()) pobo::sdl::tell_parent(problem);

    // Before SDL loads the libraries, and before any thread reads the
    // environment.
    pobo::sdl::quiet_libraries();
    // Before any other thread starts: they all inherit the blocked signals.
    pobo::sdl::QuitSignals signals;
    // Declared outside the block below, so the machine and the signals both outlive the host that
    // is built on them.
    pobo::Machine machine;
    int status = 1;
    {
        pobo::sdl::SdlHost host(machine, signals, options);
        machine.attach(&host);
        try {
            // The program can end by returning or by throwing ProgramExit from deeper down; both
            // set status and go on to finish().
            status = pobo::run_program(machine, config);
        } catch (const pobo::ProgramExit& exit) {
            status = exit.status;
        }
        host.finish();
        // Only the variable's presence counts, so POBO_SDL_REPORT=0 prints the figures too.
        if (std::getenv("POBO_SDL_REPORT") != nullptr) {
            std::fprintf(stderr, "%s\n", host.report().c_str());
        }
        // Detaches while the host still exists; the closing brace destroys it, and the machine
        // would otherwise keep a dangling pointer.
        machine.attach(nullptr);
    }
    return status;
}
