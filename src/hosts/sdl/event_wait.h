// Waiting for the next event with a time limit, as precise as the host's
// pacing needs: its sleeps between the program's steps are 1-20 ms, and a
// sleep that ends late makes the sound's next change late.
//
// Linux (event_wait.cpp): SDL_WaitEventTimeout, which wakes within a
// fraction of a millisecond. Windows (event_wait_windows.cpp): SDL 2.26
// waits there with a window timer (SetTimer, then GetMessage: its
// WIN_WaitEventTimeout), which Windows never fires sooner than 10 ms
// (USER_TIMER_MINIMUM) and then on the system's timer tick. Under Wine,
// whose timers are finer, the logo tune's latest change came 10.5-11.8 ms
// late with the wait here against 13.3-17.2 ms with SDL's (4 runs each,
// taken in turn, load 10-18 on 8 cores; docs/performance.md). TODO: not
// measured on Windows itself.
#pragma once

#include <SDL.h>

namespace pobo::sdl {

// True, with the event, when one came within timeout_ms (at least 1).
bool wait_event_within(SDL_Event& event, int timeout_ms);

}  // namespace pobo::sdl
