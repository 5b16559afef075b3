// What the system granted the thread that calls: its scheduling policy and
// priority, for the live report (the sound device's thread asks for
// real-time scheduling; whether it got it says much about its figures on a
// busy machine).
#pragma once

#include <string>

namespace pobo::sdl {

struct ThreadPriority {
    bool known = false;
    bool realtime = false;
    bool raised = false;        // by raise_this_thread, to the highest ordinary priority
    int realtime_priority = 0;  // 1-99 when real-time
    int nice = 0;               // -20-19 otherwise
};

// Reads the calling thread's scheduling; allocates nothing (safe in a
// sound callback).
ThreadPriority this_thread_priority();
// Where the calling thread did not get real-time scheduling, gives it the
// highest ordinary priority the system allows it, and says what it has.
ThreadPriority raise_this_thread();
std::string describe(const ThreadPriority& priority);

}  // namespace pobo::sdl
