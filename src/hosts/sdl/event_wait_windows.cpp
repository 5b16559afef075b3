#include <windows.h>

#include <algorithm>

#include "hosts/sdl/event_wait.h"

namespace pobo::sdl {

namespace {

// An event pushed by another thread (a quit request) posts no window
// message while nobody waits in SDL itself, so a wait here ends at least
// this often to look for one; the host's loop waits on after it.
constexpr int kLongestWaitMs = 50;

}  // namespace

bool wait_event_within(SDL_Event& event, int timeout_ms) {
    if (SDL_PollEvent(&event) != 0) return true;
    // Wakes on any input or message for this thread, or at the time, to
    // the millisecond (SDL asks for the 1 ms system timer at start-up).
    MsgWaitForMultipleObjectsEx(0, nullptr,
                                static_cast<DWORD>(std::clamp(timeout_ms, 1, kLongestWaitMs)),
                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return SDL_PollEvent(&event) != 0;
}

}  // namespace pobo::sdl
