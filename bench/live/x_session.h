// The live benchmark's X session: the toy as a child process, a stand-in
// for the window manager, and a keyboard through XTEST.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pobo::live {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to);
void sleep_ms(double ms);

// Thrown to end the run; unwinding ends the toy too.
struct Failure {
    std::string why;
};

[[noreturn]] void fail(const std::string& why);

// True unless the toy's command asks for a window.
bool full_screen(const std::vector<std::string>& command);

// The toy as a child process.
class Toy {
public:
    explicit Toy(const std::vector<std::string>& command) {
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        exec_time = Clock::now();
        pid_ = fork();
        if (pid_ < 0) fail("fork failed");
        if (pid_ == 0) {
            execv(argv[0], argv.data());
            std::perror("bench_live_latency: exec");
            _exit(127);
        }
    }
    ~Toy() {
        if (!ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Toy(const Toy&) = delete;
    Toy& operator=(const Toy&) = delete;

    bool alive() {
        if (ended_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) end_with(status);
        return !ended_;
    }
    // The moment the process was found gone (looked for every 0.2 ms), or
    // nothing if it is still there after timeout_ms.
    std::optional<Clock::time_point> wait_gone(double timeout_ms) {
        const auto start = Clock::now();
        while (alive()) {
            if (ms_between(start, Clock::now()) > timeout_ms) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return Clock::now();
    }
    int exit_status() const { return status_; }
    // Asks the toy to end as a desktop's logout would (it then prints its
    // own report when asked to), and makes sure it does.
    void terminate() {
        if (!alive()) return;
        kill(pid_, SIGTERM);
        if (!wait_gone(3'000)) {
            kill(pid_, SIGKILL);
            wait_gone(3'000);
        }
    }

    // CPU time of all threads, in ns (/proc/PID/task/*/schedstat).
    std::int64_t cpu_ns() const {
        std::int64_t total = 0;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        DIR* dir = opendir(tasks.c_str());
        if (dir == nullptr) return total;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
            std::int64_t on_cpu_ns = 0;
            if (in >> on_cpu_ns) total += on_cpu_ns;
        }
        closedir(dir);
        return total;
    }
    // utime + stime in clock ticks (/proc/PID/stat, fields 14 and 15).
    long cpu_ticks() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream fields(text.substr(close + 2));  // from field 3 on
        std::string field;
        long utime = 0;
        long stime = 0;
        for (int n = 3; n <= 15 && fields >> field; ++n) {
            if (n == 14) utime = std::stol(field);
            if (n == 15) stime = std::stol(field);
        }
        return utime + stime;
    }
    // A "Vm...:" line of /proc/PID/status, in kB.
    long status_kb(const char* key) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
        }
        return -1;
    }

    Clock::time_point exec_time;

private:
    void end_with(int status) {
        ended_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

// Stands in for the window manager a desktop has: a virtual X server has
// none, so a full-screen request would leave the toy's window at its first
// size while the toy draws for the whole screen. Like a desktop, this gives
// a window the whole screen when it asks for it (the _NET_WM_STATE message
// sent to the root window once the window is mapped, or the state set
// before mapping), and records the state.
class WindowKeeper {
public:
    explicit WindowKeeper(Display* display)
        : display_(display),
          state_(XInternAtom(display, "_NET_WM_STATE", False)),
          full_screen_(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)) {
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    // Handles the X events that have arrived.
    void serve() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == state_ &&
                event.xclient.format == 32 && event.xclient.data.l[0] != 0 &&
                (static_cast<Atom>(event.xclient.data.l[1]) == full_screen_ ||
                 static_cast<Atom>(event.xclient.data.l[2]) == full_screen_)) {
                fill_screen(event.xclient.window);
            } else if (event.type == MapNotify && !event.xmap.override_redirect) {
                mapped_ = true;
                if (asks_full_screen(event.xmap.window)) fill_screen(event.xmap.window);
            }
        }
    }
    // A window has been mapped since this keeper started.
    bool mapped() const { return mapped_; }

private:
    bool asks_full_screen(Window window) const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool asks = false;
        if (XGetWindowProperty(display_, window, state_, 0, 32, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            asks = std::find(atoms, atoms + count, full_screen_) != atoms + count;
        }
        if (data != nullptr) XFree(data);
        return asks;
    }
    void fill_screen(Window window) {
        const int screen = DefaultScreen(display_);
        XMoveResizeWindow(display_, window, 0, 0,
                          static_cast<unsigned>(DisplayWidth(display_, screen)),
                          static_cast<unsigned>(DisplayHeight(display_, screen)));
        XChangeProperty(display_, window, state_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&full_screen_), 1);
        XFlush(display_);
    }

    Display* display_;
    Atom state_;
    Atom full_screen_;
    bool mapped_ = false;
};

class Keyboard {
public:
    explicit Keyboard(Display* display) : display_(display) {}
    // Sends the key press (the moment returned) and leaves the key down.
    Clock::time_point press(KeySym key) {
        const KeyCode code = XKeysymToKeycode(display_, key);
        if (code == 0) fail("no key code for a key symbol");
        const auto at = Clock::now();
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XFlush(display_);
        return at;
    }
    void release(KeySym key) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), False, CurrentTime);
        XFlush(display_);
    }
    void tap(KeySym key) {
        press(key);
        sleep_ms(30);
        release(key);
    }

private:
    Display* display_;
};

}  // namespace pobo::live
