/*
 * Turns a thread's scheduling figures into a phrase, checking for unknown first, then real-time,
 * then nice.
 */
#include <cstdio>

#include "hosts/sdl/thread_priority.h"

namespace pobo::sdl {

std::string describe(const ThreadPriority& priority) {
    if (!priority.known) return "at a priority the system did not say";
    // The longest text, nice -20 with the raised suffix, takes 78 characters plus the NUL;
    // snprintf would cut longer wording short.
    char text[80];
    if (priority.realtime) {
        std::snprintf(text, sizeof text, "real-time (priority %d)", priority.realtime_priority);
    } else {
        std::snprintf(text, sizeof text, "at ordinary priority (nice %d%s)", priority.nice,
                      priority.raised ? ", raised by the toy after real-time was refused" : "");
    }
    return text;
}

}  // namespace pobo::sdl
