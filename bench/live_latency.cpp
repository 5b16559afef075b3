// Live figures of pobo-klimpa on an X server: it starts the toy itself,
// types on it through the XTEST extension as a keyboard would, watches the
// screen's pixels through MIT-SHM, and reads the toy's CPU time and memory
// from /proc. Meant for a virtual X server (bench/live_perf.sh runs it under
// Xvfb), where nothing else draws.
//
//   bench_live_latency [--keys N] [--seconds S] [--start-ups N] TOY [TOY OPTIONS...]
//   bench_live_latency --sound MONITOR --tune TONES.csv [--keys N] [--quiet-keys N] TOY ...
//
// With --sound (built with libpulse-simple) it times sound instead, from
// the sink monitor MONITOR of a PulseAudio server that the toy plays to
// (bench/live_perf.sh starts one with a null sink); see sound_run below.
//
// With --start-ups it only starts the toy N times and prints exec to the
// first frame of the logo (median, min, max); --after-logo MS lets each run
// on that long after its logo (so that its report, POBO_SDL_REPORT, covers
// the start-up tune's wait for the sound device). Otherwise one run goes
// through the toy as a child would, in this order, and prints one line per
// figure:
//   - exec to the first frame of the logo (its yellow frame and letters);
//   - resident memory 10 s after exec (VmRSS), at the information screen;
//   - idle CPU at the greeting over S seconds (utime + stime);
//   - key to changed pixels at the greeting, N keys (',' and '.' in turn:
//     keys without a picture, so each turn is the large character and the
//     greeting again); also key to the large character's new background;
//   - CPU while the sky twinkles (Enter) and while the car's wheels turn
//     (g, b r m, then the keys that build the car), S seconds each;
//   - exit: from the end of the farewell second (Esc, y) to the process
//     gone.
// Timestamps come from the monotonic clock. A pixel change is timed when
// the screen grab that first shows it returns, so each latency is an upper
// bound by at most one grab (the grab's own time is printed too).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#ifdef POBO_BENCH_PULSE
#include <pulse/error.h>
#include <pulse/simple.h>
#endif
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void sleep_ms(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

// Colours as the toy shows them (the standard EGA/VGA colours).
constexpr std::uint32_t kYellow = 0xFFFF55;  // the logo's frame and letters
constexpr std::uint32_t kWhite = 0xFFFFFF;   // the farewell's letters
constexpr std::uint32_t kRgbMask = 0xFFFFFF;

// Thrown to end the run; unwinding ends the toy too.
struct Failure {
    std::string why;
};

[[noreturn]] void fail(const std::string& why) {
    throw Failure{why};
}

// The whole screen, grabbed into shared memory.
class ScreenGrab {
public:
    explicit ScreenGrab(Display* display) : display_(display) {
        const int screen = DefaultScreen(display_);
        root_ = RootWindow(display_, screen);
        width_ = DisplayWidth(display_, screen);
        height_ = DisplayHeight(display_, screen);
        image_ =
            XShmCreateImage(display_, DefaultVisual(display_, screen),
                            static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, nullptr,
                            &shm_, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
        if (image_ == nullptr || image_->bits_per_pixel != 32) fail("needs a 24- or 32-bit screen");
        shm_.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height,
                   IPC_CREAT | 0600);
        if (shm_.shmid < 0) fail("no shared memory segment");
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        if (!XShmAttach(display_, &shm_)) fail("the X server refused the shared memory");
        XSync(display_, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // freed once both sides detach
        // The first grab makes the X server map the segment's pages, which
        // holds the server up for 15-20 ms: done here, not while a start-up
        // is being timed.
        grab();
    }
    ~ScreenGrab() {
        XShmDetach(display_, &shm_);
        XDestroyImage(image_);
        shmdt(shm_.shmaddr);
    }
    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    void grab() {
        if (!XShmGetImage(display_, root_, image_, 0, 0, AllPlanes)) fail("screen grab failed");
    }
    std::uint32_t at(int x, int y) const {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            image_->data + static_cast<std::size_t>(y) * image_->bytes_per_line);
        return row[x] & kRgbMask;
    }
    // The grabbed image as it is, to compare later grabs with.
    std::vector<char> copy() const {
        return std::vector<char>(image_->data, image_->data + size());
    }
    bool differs_from(const std::vector<char>& image) const {
        return std::memcmp(image.data(), image_->data, size()) != 0;
    }
    bool contains(std::uint32_t rgb, int y0, int y1) const {
        for (int y = std::max(0, y0); y < std::min(height_, y1); ++y) {
            for (int x = 0; x < width_; ++x) {
                if (at(x, y) == rgb) return true;
            }
        }
        return false;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::size_t size() const {
        return static_cast<std::size_t>(image_->bytes_per_line) * image_->height;
    }

    Display* display_;
    Window root_ = 0;
    int width_ = 0;
    int height_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
};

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

// What every wait needs: the screen, the toy and the window keeper.
struct Session {
    ScreenGrab& screen;
    Toy& toy;
    WindowKeeper& keeper;
};

struct CpuShare {
    double percent_ticks = 0;  // from /proc/PID/stat
    double percent_ns = 0;     // from schedstat
    double seconds = 0;
};

CpuShare measure_cpu(Toy& toy, double seconds) {
    const long hz = sysconf(_SC_CLK_TCK);
    const long ticks0 = toy.cpu_ticks();
    const std::int64_t ns0 = toy.cpu_ns();
    const auto t0 = Clock::now();
    sleep_ms(seconds * 1000);
    const long ticks1 = toy.cpu_ticks();
    const std::int64_t ns1 = toy.cpu_ns();
    const double wall_s = ms_between(t0, Clock::now()) / 1000;
    CpuShare share;
    share.seconds = wall_s;
    share.percent_ticks =
        100.0 * static_cast<double>(ticks1 - ticks0) / static_cast<double>(hz) / wall_s;
    share.percent_ns = 100.0 * static_cast<double>(ns1 - ns0) / 1e9 / wall_s;
    return share;
}

void print_cpu(const char* what, const CpuShare& share, const char* target) {
    std::printf("%-36s %6.2f %% of a core over %.1f s (schedstat %.3f %%)   target %s\n", what,
                share.percent_ticks, share.seconds, share.percent_ns, target);
}

// Polls the screen until the predicate holds; the moment the grab that
// showed it returned.
template <typename Predicate>
std::optional<Clock::time_point> poll_until(Session& session, double timeout_ms, Predicate holds) {
    const auto start = Clock::now();
    while (ms_between(start, Clock::now()) < timeout_ms) {
        session.keeper.serve();
        session.screen.grab();
        const auto at = Clock::now();
        if (holds()) return at;
        if (!session.toy.alive()) {
            fail("the toy ended early (status " + std::to_string(session.toy.exit_status()) + ")");
        }
    }
    return std::nullopt;
}

// The moment the first frame of the logo (its yellow frame) was seen.
// Nothing can show before the toy's window is mapped, and grabbing the
// whole screen back to back keeps the X server busy and slows the toy's
// own start (SDL's set-up is a few dozen round trips to the server), so
// the screen is grabbed only from then on.
std::optional<Clock::time_point> wait_for_logo(Session& session) {
    const auto start = Clock::now();
    while (!session.keeper.mapped() && ms_between(start, Clock::now()) < 10'000) {
        sleep_ms(0.2);
        session.keeper.serve();
        if (!session.toy.alive()) fail("the toy ended before its window showed");
    }
    ScreenGrab& screen = session.screen;
    return poll_until(session, 10'000,
                      [&] { return screen.contains(kYellow, 0, screen.height()); });
}

// Waits (grabbing slowly) until the screen has not changed for still_ms.
void wait_still(Session& session, double still_ms, double timeout_ms) {
    ScreenGrab& screen = session.screen;
    const auto start = Clock::now();
    screen.grab();
    std::vector<char> last = screen.copy();
    auto last_change = Clock::now();
    while (ms_between(start, Clock::now()) < timeout_ms) {
        sleep_ms(25);
        session.keeper.serve();
        if (!session.toy.alive()) fail("the toy ended early");
        screen.grab();
        if (screen.differs_from(last)) {
            last = screen.copy();
            last_change = Clock::now();
        } else if (ms_between(last_change, Clock::now()) >= still_ms) {
            return;
        }
    }
    fail("the screen did not come to rest");
}

// Fails unless the screen changes within a second: the animation whose
// CPU is measured next is really running.
void expect_moving(Session& session, const char* what) {
    session.screen.grab();
    const std::vector<char> now = session.screen.copy();
    if (!poll_until(session, 1'000, [&] { return session.screen.differs_from(now); })) {
        fail(std::string(what) + " is not moving");
    }
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double rank = p / 100.0 * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(rank);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

// Waits for the logo's first frame and prints exec to it.
Clock::time_point print_logo_shown(Session& session) {
    const auto logo = wait_for_logo(session);
    if (!logo) fail("the logo never showed");
    std::printf("%-36s %6.1f ms   target <= 150 ms\n", "exec to the first frame of the logo",
                ms_between(session.toy.exec_time, *logo));
    return *logo;
}

bool full_screen(const std::vector<std::string>& command) {
    return std::find(command.begin(), command.end(), "--window") == command.end();
}

// The time from exec to the first frame of the logo; the toy is ended
// after_logo_ms later (its report then covers as much of its start).
double start_up_ms(Display* display, ScreenGrab& screen, const std::vector<std::string>& command,
                   double after_logo_ms) {
    WindowKeeper keeper(display);
    Toy toy(command);
    Session session{screen, toy, keeper};
    const auto logo = wait_for_logo(session);
    if (!logo) fail("the logo never showed");
    if (after_logo_ms > 0) sleep_ms(after_logo_ms);
    toy.terminate();
    return ms_between(toy.exec_time, *logo);
}

// Start-ups only: exec to the first frame of the logo, n times.
void start_ups(Display* display, ScreenGrab& screen, const std::vector<std::string>& command,
               int n, double after_logo_ms) {
    std::vector<double> times_ms;
    for (int i = 0; i < n; ++i) {
        times_ms.push_back(start_up_ms(display, screen, command, after_logo_ms));
    }
    std::printf(
        "%-36s median %.1f ms, min %.1f ms, max %.1f ms over %d starts (%s)   target <= 150 ms\n",
        "exec to the first frame of the logo", percentile(times_ms, 50), percentile(times_ms, 0),
        percentile(times_ms, 100), n, full_screen(command) ? "full screen" : "window");
}

// The whole run, in the order a child would meet it.
void run(Display* display, ScreenGrab& screen, const std::vector<std::string>& command, int keys,
         double seconds) {
    Keyboard keyboard(display);
    std::mt19937 random(20240613);
    const int width = screen.width();
    const int height = screen.height();
    std::printf("screen %dx%d, toy: %s\n", width, height, command.front().c_str());

    // The time one grab of the whole screen takes: the resolution of every
    // pixel timing below.
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < 20; ++i) screen.grab();
        std::printf("%-36s %6.2f ms\n", "one screen grab", ms_between(t0, Clock::now()) / 20);
    }

    WindowKeeper keeper(display);
    Toy toy(command);
    Session session{screen, toy, keeper};

    // --- start-up: the logo, then the information screen ------------------
    print_logo_shown(session);
    sleep_ms(10'000 - ms_between(toy.exec_time, Clock::now()));
    std::printf("%-36s %6.1f MB (VmRSS; VmHWM %.1f MB)   target <= 60 MB\n",
                "resident memory 10 s after exec", toy.status_kb("VmRSS:") / 1024.0,
                toy.status_kb("VmHWM:") / 1024.0);

    // The information screen takes a key without a picture; the greeting follows.
    keyboard.tap(XK_comma);
    wait_still(session, 1'500, 20'000);
    sleep_ms(2'000);  // the sound device rests after a quiet while
    print_cpu("idle CPU at the greeting", measure_cpu(toy, seconds), "< 0.5 %");

    // --- keys at the greeting ------------------------------------------------
    // Below the large character, clear of the greeting's box: background.
    const int background_x = width / 2;
    const int background_y = height * 9 / 10;
    std::vector<double> first_change_ms;
    std::vector<double> new_background_ms;
    std::uniform_real_distribution<double> jitter_ms(0, 50);
    for (int i = 0; i < keys; ++i) {
        const KeySym key = i % 2 == 0 ? XK_period : XK_comma;  // never the same key twice
        wait_still(session, 300, 10'000);
        sleep_ms(jitter_ms(random));  // any phase of the display's refresh
        screen.grab();
        const std::vector<char> before = screen.copy();
        const std::uint32_t old_background = screen.at(background_x, background_y);
        const auto pressed = keyboard.press(key);
        const auto changed =
            poll_until(session, 2'000, [&] { return screen.differs_from(before); });
        const auto recoloured = poll_until(session, 1'000, [&] {
            return screen.at(background_x, background_y) != old_background;
        });
        keyboard.release(key);
        if (!changed) fail("a key at the greeting changed nothing");
        first_change_ms.push_back(ms_between(pressed, *changed));
        if (recoloured) new_background_ms.push_back(ms_between(pressed, *recoloured));
    }
    if (new_background_ms.empty()) fail("the background below the large character never changed");
    std::printf(
        "%-36s median %.1f ms, 95th percentile %.1f ms, max %.1f ms over %d keys   "
        "targets 17 / 33 ms\n",
        "key to changed pixels", percentile(first_change_ms, 50), percentile(first_change_ms, 95),
        percentile(first_change_ms, 100), keys);
    std::printf("%-36s median %.1f ms, 95th percentile %.1f ms, max %.1f ms over %zu keys\n",
                "key to the new background", percentile(new_background_ms, 50),
                percentile(new_background_ms, 95), percentile(new_background_ms, 100),
                new_background_ms.size());

    // --- the twinkling sky -----------------------------------------------------
    wait_still(session, 300, 10'000);
    keyboard.tap(XK_Return);
    sleep_ms(1'000);
    expect_moving(session, "the twinkling sky");
    print_cpu("CPU while the sky twinkles", measure_cpu(toy, seconds), "< 10 %");
    keyboard.tap(XK_comma);  // ends the twinkling; the saucer flies, then the greeting
    wait_still(session, 1'500, 60'000);

    // --- the car ----------------------------------------------------------------
    keyboard.tap(XK_g);
    sleep_ms(800);
    // Each spelled letter plays its tune before the next is taken.
    for (const KeySym letter : {XK_b, XK_r, XK_m, XK_x}) {
        keyboard.tap(letter);
        sleep_ms(1'200);
    }
    // The body, then the two wheels and the two windows, one key each.
    for (int part = 0; part < 5; ++part) {
        keyboard.tap(XK_x);
        sleep_ms(600);
    }
    sleep_ms(1'000);
    expect_moving(session, "the car's wheels");
    print_cpu("CPU while the car's wheels turn", measure_cpu(toy, seconds), "< 10 %");
    keyboard.tap(XK_comma);  // stops the wheels; the engine roars, then the greeting
    sleep_ms(4'500);  // the roar, up to 4.06 s, shows nothing new: a still screen is not yet the
                      // greeting
    wait_still(session, 1'500, 60'000);

    // --- quitting ------------------------------------------------------------
    keyboard.tap(XK_Escape);
    wait_still(session, 500, 10'000);
    screen.grab();
    const std::vector<char> prompt = screen.copy();
    keyboard.press(XK_y);
    // The farewell clears the screen, then shows its white letters on black
    // for one second.
    if (!poll_until(session, 2'000, [&] { return screen.differs_from(prompt); })) {
        fail("y at the quit question changed nothing");
    }
    const auto farewell = poll_until(session, 2'000, [&] {
        return screen.at(background_x, background_y) == 0 &&
               screen.contains(kWhite, height / 2 - 2, height / 2 + 2);
    });
    keyboard.release(XK_y);
    if (!farewell) fail("the farewell never showed");
    const auto gone = toy.wait_gone(5'000);
    if (!gone) fail("the toy did not end after the farewell");
    std::printf(
        "%-36s %6.1f ms (farewell shown to gone %.1f ms, exit status %d)   target <= 300 ms\n",
        "exit after the farewell second", ms_between(*farewell, *gone) - 1000,
        ms_between(*farewell, *gone), toy.exit_status());
}

#ifdef POBO_BENCH_PULSE

// --- sound, through a PulseAudio sink's monitor --------------------------------

constexpr int kRateHz = 48000;
// Frames per read of the monitor: 1 ms, the recording's finest timing.
constexpr std::size_t kChunkFrames = 48;
// A sample this loud (-40 dBFS) is sound; the toy peaks at -18 dBFS at its
// default volume, and the sink plays digital silence otherwise.
constexpr float kSoundLevel = 0.01f;
// The reference client's buffer: the toy's own (256 frames at 48 kHz).
constexpr std::size_t kReferenceFrames = 256;

// Everything the sink plays, read from its monitor on a thread of its own.
// Sample n was played at offset + n / rate, where offset is the least of
// (the moment a read returned - the samples read by then / rate) so far:
// a read can only return late, never early, so the least is the truest.
class Recorder {
public:
    explicit Recorder(const std::string& monitor) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRateHz, 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(kChunkFrames * sizeof(float));
        attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
        int error = 0;
        stream_ = pa_simple_new(nullptr, "bench_live_latency", PA_STREAM_RECORD, monitor.c_str(),
                                "monitor", &spec, nullptr, &attr, &error);
        if (stream_ == nullptr) fail("cannot record " + monitor + ": " + pa_strerror(error));
        thread_ = std::thread([this] { record(); });
    }
    ~Recorder() {
        stop_ = true;
        thread_.join();
        pa_simple_free(stream_);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The moment of the first sound after `from` (waiting for the recording
    // to get there), or nothing within timeout_ms.
    std::optional<Clock::time_point> sound_after(Clock::time_point from, double timeout_ms) {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (std::size_t n = index_at(from); n < samples_.size(); ++n) {
                    if (std::fabs(samples_[n]) > kSoundLevel) return time_of(n);
                    if (ms_between(from, time_of(n)) > timeout_ms) return std::nullopt;
                }
            }
            if (ms_between(from, Clock::now()) > timeout_ms + 2'000) return std::nullopt;
            sleep_ms(2);
        }
    }
    // Waits until the sink has been silent for quiet_ms (at most timeout_ms).
    void wait_quiet(double quiet_ms, double timeout_ms) {
        const auto start = Clock::now();
        while (ms_between(start, Clock::now()) < timeout_ms) {
            sleep_ms(20);
            std::lock_guard<std::mutex> lock(mutex_);
            const std::size_t span = static_cast<std::size_t>(quiet_ms * kRateHz / 1000);
            if (samples_.size() < span) continue;
            if (std::none_of(samples_.end() - static_cast<std::ptrdiff_t>(span), samples_.end(),
                             [](float v) { return std::fabs(v) > kSoundLevel; }))
                return;
        }
    }
    // The samples from `from` for ms, and the moment of the first of them.
    std::vector<float> take(Clock::time_point from, double ms, Clock::time_point& first) {
        const auto until = from + std::chrono::microseconds(static_cast<std::int64_t>(ms * 1000));
        while (recorded_until() < until) sleep_ms(20);
        std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t begin = index_at(from);
        const std::size_t end = std::min(samples_.size(), index_at(until));
        first = time_of(begin);
        return std::vector<float>(samples_.begin() + static_cast<std::ptrdiff_t>(begin),
                                  samples_.begin() + static_cast<std::ptrdiff_t>(end));
    }

private:
    void record() {
        std::vector<float> chunk(kChunkFrames);
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(stream_, chunk.data(), chunk.size() * sizeof(float), &error) < 0) {
                std::fprintf(stderr, "bench_live_latency: recording ended: %s\n",
                             pa_strerror(error));
                return;
            }
            const auto now = Clock::now();
            std::lock_guard<std::mutex> lock(mutex_);
            samples_.insert(samples_.end(), chunk.begin(), chunk.end());
            const auto offset =
                now - std::chrono::nanoseconds(static_cast<std::int64_t>(samples_.size()) *
                                               1'000'000'000 / kRateHz);
            if (!has_offset_ || offset < offset_) offset_ = offset;
            has_offset_ = true;
        }
    }
    Clock::time_point time_of(std::size_t n) const {
        return offset_ +
               std::chrono::nanoseconds(static_cast<std::int64_t>(n) * 1'000'000'000 / kRateHz);
    }
    std::size_t index_at(Clock::time_point at) const {
        if (!has_offset_ || at <= offset_) return 0;
        return static_cast<std::size_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(at - offset_).count() * kRateHz /
            1'000'000'000);
    }
    Clock::time_point recorded_until() {
        std::lock_guard<std::mutex> lock(mutex_);
        return has_offset_ ? time_of(samples_.size()) : Clock::time_point{};
    }

    pa_simple* stream_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<float> samples_;
    Clock::time_point offset_{};
    bool has_offset_ = false;
};

// What a plain client does: an X window of its own takes the key, and a
// click goes into a playback stream of the sink with the toy's buffer
// (256 frames), written block by block as the toy's sound device does.
class ReferenceClient {
public:
    ReferenceClient() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) fail("no second X connection");
        const int screen = DefaultScreen(display_);
        window_ =
            XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0,
                                static_cast<unsigned>(DisplayWidth(display_, screen)),
                                static_cast<unsigned>(DisplayHeight(display_, screen)), 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask);
        XMapRaised(display_, window_);
        XSync(display_, False);
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRateHz, 1};
        pa_buffer_attr attr{};
        attr.maxlength = attr.prebuf = attr.minreq = attr.fragsize = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(kReferenceFrames * sizeof(float));
        int error = 0;
        stream_ = pa_simple_new(nullptr, "bench reference", PA_STREAM_PLAYBACK, nullptr, "click",
                                &spec, nullptr, &attr, &error);
        if (stream_ == nullptr) fail(std::string("no playback stream: ") + pa_strerror(error));
        writer_ = std::thread([this] { play(); });
        sleep_ms(300);  // mapped and playing
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    ~ReferenceClient() {
        stop_ = true;
        writer_.join();
        pa_simple_free(stream_);
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    ReferenceClient(const ReferenceClient&) = delete;
    ReferenceClient& operator=(const ReferenceClient&) = delete;

    // Takes the next key press and starts a click (30 ms, 1 kHz, -18 dBFS).
    bool click_on_key(double timeout_ms) {
        const auto start = Clock::now();
        while (ms_between(start, Clock::now()) < timeout_ms) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == KeyPress) {
                    click_frames_ = kRateHz * 30 / 1000;
                    return true;
                }
            }
            sleep_ms(0.1);
        }
        return false;
    }

private:
    void play() {
        std::vector<float> block(kReferenceFrames);
        while (!stop_) {
            int left = click_frames_.exchange(0);
            for (std::size_t i = 0; i < block.size(); ++i, --left) {
                block[i] = left > 0 ? ((left / 24) % 2 == 0 ? 0.125f : -0.125f) : 0.0f;
            }
            if (left > 0) click_frames_ += left;
            int error = 0;
            if (pa_simple_write(stream_, block.data(), block.size() * sizeof(float), &error) < 0)
                return;
        }
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    pa_simple* stream_ = nullptr;
    std::thread writer_;
    std::atomic<bool> stop_{false};
    std::atomic<int> click_frames_{0};
};

struct Tone {
    double ms = 0;
    double hz = 0;
};

// pobo-replay's --tones file: "ms,hz" lines.
std::vector<Tone> read_tones(const std::string& path) {
    std::ifstream in(path);
    std::vector<Tone> tones;
    Tone tone;
    char comma = 0;
    while (in >> tone.ms >> comma >> tone.hz) tones.push_back(tone);
    if (tones.size() < 2) fail("no tune in " + path);
    return tones;
}

void print_latencies(const char* what, const std::vector<double>& ms, const char* extra) {
    if (ms.empty()) {
        std::printf("%-44s no sound heard\n", what);
        return;
    }
    std::printf("%-44s median %.1f ms, 95th percentile %.1f ms, max %.1f ms over %zu keys%s\n",
                what, percentile(ms, 50), percentile(ms, 95), percentile(ms, 100), ms.size(),
                extra);
}

// The start-up tune as heard: its first sound against the logo's first
// frame, then each change of pitch against the tune's own rhythm (the
// program's times from pobo-replay, counted from the first note). A change
// is found where the square wave's periods (between rising zero crossings)
// match the new pitch three times running; it is timed to the start of the
// first of them, so within one period (at most 1.6 ms here).
void print_tune(Recorder& recorder, Clock::time_point exec, Clock::time_point logo,
                const std::vector<Tone>& tones) {
    Clock::time_point first{};
    const std::vector<float> sound =
        recorder.take(exec, tones.back().ms - tones.front().ms + 4'000, first);
    std::size_t onset = 0;
    while (onset < sound.size() && std::fabs(sound[onset]) <= kSoundLevel) ++onset;
    if (onset == sound.size()) {
        std::printf("start-up tune: not heard\n");
        return;
    }
    const auto ms_of = [&](double n) { return n * 1000.0 / kRateHz; };
    const double onset_ms = ms_of(static_cast<double>(onset));
    std::printf(
        "start-up tune: first note heard %.1f ms after exec, %.1f ms after the logo's first "
        "frame (the program plays it %.1f ms after its time starts)\n",
        ms_between(exec, first) + onset_ms, ms_between(logo, first) + onset_ms, tones.front().ms);
    std::vector<double> crossings;  // rising zero crossings, in samples
    for (std::size_t n = onset + 1; n < sound.size(); ++n) {
        if (sound[n - 1] < 0 && sound[n] >= 0) {
            crossings.push_back(static_cast<double>(n - 1) +
                                sound[n - 1] / (sound[n - 1] - sound[n]));
        }
    }
    std::size_t j = 1;
    double worst_ms = 0;
    for (std::size_t i = 1; i < tones.size(); ++i) {
        const double expected_ms = tones[i].ms - tones.front().ms;
        double heard_ms = -1;
        if (tones[i].hz == 0) {
            std::size_t last = sound.size();
            while (last > onset && std::fabs(sound[last - 1]) <= kSoundLevel) --last;
            heard_ms = ms_of(static_cast<double>(last)) - onset_ms;
        } else {
            const double old_period = kRateHz / tones[i - 1].hz;
            const double new_period = kRateHz / tones[i].hz;
            const auto is_new = [&](std::size_t k) {
                const double period = crossings[k] - crossings[k - 1];
                return std::fabs(period - new_period) < std::fabs(period - old_period);
            };
            for (; j + 2 < crossings.size(); ++j) {
                if (is_new(j) && is_new(j + 1) && is_new(j + 2)) {
                    heard_ms = ms_of(crossings[j - 1]) - onset_ms;
                    j += 3;
                    break;
                }
            }
        }
        if (heard_ms < 0) {
            std::printf("  change %2zu to %4.0f Hz at +%7.1f ms: not heard\n", i, tones[i].hz,
                        expected_ms);
            continue;
        }
        worst_ms = std::max(worst_ms, heard_ms - expected_ms);
        std::printf("  change %2zu to %4.0f Hz: due +%7.1f ms, heard +%7.1f ms, late %+5.1f ms\n",
                    i, tones[i].hz, expected_ms, heard_ms, heard_ms - expected_ms);
    }
    std::printf(
        "start-up tune: latest change %.1f ms after its time in the tune   target <= 5 ms\n",
        worst_ms);
}

// Key to sound: n keys at the piano, each after quiet_ms of silence (and
// a little more, at random: any phase of the device's buffer).
std::vector<double> piano_keys(Session& session, Keyboard& keyboard, Recorder& recorder, int n,
                               double quiet_ms, std::mt19937& random) {
    std::uniform_real_distribution<double> jitter_ms(0, 20);
    std::vector<double> latencies;
    for (int i = 0; i < n; ++i) {
        const KeySym key = i % 2 == 0 ? XK_s : XK_d;  // never the same key twice
        recorder.wait_quiet(quiet_ms, quiet_ms + 5'000);
        sleep_ms(jitter_ms(random));
        if (!session.toy.alive()) fail("the toy ended early");
        const auto pressed = keyboard.press(key);
        const auto heard = recorder.sound_after(pressed, 500);
        keyboard.release(key);
        if (heard) latencies.push_back(ms_between(pressed, *heard));
    }
    return latencies;
}

// The sound run: the reference client first, then the toy's start-up tune,
// then keys at the piano with the device busy and after long quiet.
void sound_run(Display* display, ScreenGrab& screen, const std::vector<std::string>& command,
               const std::string& monitor, const std::vector<Tone>& tones, int keys,
               int quiet_keys) {
    Keyboard keyboard(display);
    std::mt19937 random(20240613);
    Recorder recorder(monitor);
    sleep_ms(500);

    {
        ReferenceClient reference;
        std::uniform_real_distribution<double> jitter_ms(0, 20);
        std::vector<double> latencies;
        for (int i = 0; i < keys; ++i) {
            recorder.wait_quiet(200, 5'000);
            sleep_ms(jitter_ms(random));
            const auto pressed = keyboard.press(XK_s);
            if (!reference.click_on_key(1'000)) fail("the reference client took no key");
            const auto heard = recorder.sound_after(pressed, 500);
            keyboard.release(XK_s);
            if (heard) latencies.push_back(ms_between(pressed, *heard));
        }
        print_latencies("reference client: key to sound", latencies,
                        " (256-frame stream, a click on the key)");
    }

    WindowKeeper keeper(display);
    Toy toy(command);
    Session session{screen, toy, keeper};
    const auto logo = print_logo_shown(session);
    print_tune(recorder, toy.exec_time, logo, tones);

    keyboard.tap(XK_comma);  // the information screen; the greeting follows
    wait_still(session, 1'500, 20'000);
    keyboard.tap(XK_p);  // the piano plays a first tone on entering
    sleep_ms(500);
    const auto open = piano_keys(session, keyboard, recorder, keys, 300, random);
    print_latencies("piano: key to sound, device busy", open, " (300 ms of quiet before each)");
    const auto quiet = piano_keys(session, keyboard, recorder, quiet_keys, 10'000, random);
    print_latencies("piano: key to sound after 10 s of quiet", quiet, "");
    keyboard.tap(XK_Escape);
    sleep_ms(500);
    toy.terminate();
}

#endif  // POBO_BENCH_PULSE

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come
    int keys = 60;
    double seconds = 10;
    int starts = 0;
    double after_logo_ms = 0;
    int quiet_keys = 6;
    std::string monitor;
    std::string tune;
    int arg = 1;
    for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
        if (std::strcmp(argv[arg], "--keys") == 0) {
            keys = std::atoi(argv[arg + 1]);
        } else if (std::strcmp(argv[arg], "--seconds") == 0) {
            seconds = std::atof(argv[arg + 1]);
        } else if (std::strcmp(argv[arg], "--start-ups") == 0) {
            starts = std::atoi(argv[arg + 1]);
        } else if (std::strcmp(argv[arg], "--after-logo") == 0) {
            after_logo_ms = std::atof(argv[arg + 1]);
        } else if (std::strcmp(argv[arg], "--quiet-keys") == 0) {
            quiet_keys = std::atoi(argv[arg + 1]);
        } else if (std::strcmp(argv[arg], "--sound") == 0) {
            monitor = argv[arg + 1];
        } else if (std::strcmp(argv[arg], "--tune") == 0) {
            tune = argv[arg + 1];
        } else {
            break;
        }
    }
    if (arg >= argc || argv[arg][0] == '-' || keys < 1 || seconds <= 0) {
        std::fprintf(stderr,
                     "usage: bench_live_latency [--keys N] [--seconds S] [--start-ups N [--after-logo "
                     "MS]] TOY [TOY OPTIONS...]\n"
                     "       bench_live_latency --sound MONITOR --tune TONES.csv [--keys N] "
                     "[--quiet-keys N] TOY [TOY OPTIONS...]\n");
        return 2;
    }
    const std::vector<std::string> command(argv + arg, argv + argc);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr,
                     "bench_live_latency: no X display (run it under Xvfb: bench/live_perf.sh)\n");
        return 1;
    }
    int status = 0;
    try {
        int event_base = 0;
        int error_base = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
            fail("no XTEST");
        if (!XShmQueryExtension(display)) fail("no MIT-SHM");
        ScreenGrab screen(display);
        if (!monitor.empty()) {
#ifdef POBO_BENCH_PULSE
            sound_run(display, screen, command, monitor, read_tones(tune), keys, quiet_keys);
#else
            fail("built without libpulse-simple: no --sound");
#endif
        } else if (starts > 0) {
            start_ups(display, screen, command, starts, after_logo_ms);
        } else {
            run(display, screen, command, keys, seconds);
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "bench_live_latency: %s\n", failure.why.c_str());
        status = 1;
    }
    XCloseDisplay(display);
    return status;
}
