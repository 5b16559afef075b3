// Waiting for the next event with a time limit, as precise as the host's
// pacing needs: its sleeps between the program's steps are 1-20 ms, and a
// sleep that ends late makes the sound's next change late.
//
// Linux (event_wait.cpp): SDL_WaitEventTimeout, which wakes within a
// fraction of a millisecond. Windows (event_wait_windows.cpp): SDL 2.26
// waits there with a window timer (SetTimer), which never fires sooner than
// 10 ms and then on the system's 15.6 ms tick; under Wine the logo's tune
// ended 60 ms late, each note moved on by the sleeps that overran it.
#pragma once

#include <SDL.h>

namespace pobo::sdl {

// True, with the event, when one came within timeout_ms (at least 1).
bool wait_event_within(SDL_Event& event, int timeout_ms);

}  // namespace pobo::sdl
