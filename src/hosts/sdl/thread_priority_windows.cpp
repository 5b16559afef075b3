// Windows' counterpart of thread_priority.cpp: SDL itself gives the sound
// device's thread THREAD_PRIORITY_TIME_CRITICAL when asked for real-time
// scheduling, and an ordinary process may have it, so there is nothing to
// raise; the report says what the thread has.
#include <windows.h>

#include "hosts/sdl/thread_priority.h"

namespace pobo::sdl {

ThreadPriority this_thread_priority() {
    ThreadPriority priority;
    const int level = GetThreadPriority(GetCurrentThread());
    if (level == THREAD_PRIORITY_ERROR_RETURN) return priority;
    priority.known = true;
    priority.realtime = level == THREAD_PRIORITY_TIME_CRITICAL;
    priority.realtime_priority = level;
    // Windows' levels run the other way round from nice values.
    priority.nice = -level;
    return priority;
}

ThreadPriority raise_this_thread() {
    return this_thread_priority();
}

}  // namespace pobo::sdl
