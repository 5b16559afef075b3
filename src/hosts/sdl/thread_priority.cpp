#include "hosts/sdl/thread_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pobo::sdl {

ThreadPriority this_thread_priority() {
    ThreadPriority priority;
    // On Linux scheduling is per thread: 0 and the thread's own id name
    // the calling thread, not the whole process.
    const int policy = sched_getscheduler(0);
    if (policy < 0) return priority;
    priority.known = true;
    priority.realtime = policy == SCHED_FIFO || policy == SCHED_RR;
    sched_param param{};
    if (priority.realtime && sched_getparam(0, &param) == 0) {
        priority.realtime_priority = param.sched_priority;
    }
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    if (errno == 0) priority.nice = nice;
    return priority;
}

std::string describe(const ThreadPriority& priority) {
    if (!priority.known) return "at a priority the system did not say";
    char text[80];
    if (priority.realtime) {
        std::snprintf(text, sizeof text, "real-time (priority %d)", priority.realtime_priority);
    } else {
        std::snprintf(text, sizeof text, "at ordinary priority (nice %d)", priority.nice);
    }
    return text;
}

}  // namespace pobo::sdl
