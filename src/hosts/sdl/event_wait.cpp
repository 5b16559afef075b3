/*
 * Hands the wait to SDL, whose nonzero result means an event arrived.
 */
#include "hosts/sdl/event_wait.h"

namespace pobo::sdl {

bool wait_event_within(SDL_Event& event, int timeout_ms) {
    return SDL_WaitEventTimeout(&event, timeout_ms) != 0;
}

}  // namespace pobo::sdl
