#include "hosts/sdl/thread_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace pobo::sdl {

namespace {
// The highest ordinary priority (setpriority(2)).
constexpr int kHighestNice = -20;
}  // namespace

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

ThreadPriority raise_this_thread() {
    ThreadPriority priority = this_thread_priority();
    if (!priority.known || priority.realtime || priority.nice <= kHighestNice) return priority;
    // Asked for real-time scheduling and refused it, SDL 2.26 leaves the
    // thread at nice 0, where without the request it would have set it
    // to -20: in a container run as root, the thread ran at nice 0.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kHighestNice) == 0) {
        priority = this_thread_priority();
        priority.raised = true;
    }
    return priority;
}

}  // namespace pobo::sdl
