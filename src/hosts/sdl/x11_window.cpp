#include "hosts/sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/non_copyable.h"

namespace pobo::sdl {

namespace {

struct X11Window {
    ::Display* display = nullptr;
    ::Window window = 0;
};

// SDL's X connection and window; display is null for other drivers.
X11Window x11_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return X11Window{};
    }
    return X11Window{info.info.x11.display, info.info.x11.window};
}

// Waits on its own thread until the show is done or the time is up; then
// sends the MapNotify that SDL waits for. A second connection, because
// SDL's is busy in that wait on the main thread (SDL has called
// XInitThreads, so two connections on two threads are safe).
class MapWatch : private NonCopyable {
public:
    MapWatch(std::string display_name, ::Window window, int timeout_ms)
        : thread_([this, display_name, window, timeout_ms] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (done_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                 [this] { return shown_; })) {
                  return;
              }
              lock.unlock();
              send_map_notify(display_name, window);
              fired_ = true;
          }) {}
    ~MapWatch() { finish(); }

    // The show returned; true when it needed the MapNotify sent from here.
    bool finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shown_ = true;
        }
        done_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    static void send_map_notify(const std::string& display_name, ::Window window) {
        ::Display* display = XOpenDisplay(display_name.c_str());
        if (display == nullptr) return;
        XEvent event{};
        event.xmap.type = MapNotify;
        event.xmap.display = display;
        event.xmap.event = window;
        event.xmap.window = window;
        event.xmap.override_redirect = False;
        // SDL selects StructureNotifyMask on its windows, so its connection
        // receives this.
        XSendEvent(display, window, False, StructureNotifyMask, &event);
        XFlush(display);
        XCloseDisplay(display);
    }

    std::mutex mutex_;
    std::condition_variable done_;
    bool shown_ = false;
    bool fired_ = false;  // written by the thread before it ends; read after join
    std::thread thread_;
};

}  // namespace

bool show_window_within(SDL_Window* window, int timeout_ms) {
    const X11Window x11 = x11_window(window);
    if (x11.display == nullptr) {
        SDL_ShowWindow(window);
        return true;
    }
    MapWatch watch(DisplayString(x11.display), x11.window, timeout_ms);
    SDL_ShowWindow(window);
    return !watch.finish();
}

bool cover_display_if_needed(SDL_Window* window, const SDL_Rect& bounds) {
    const X11Window x11 = x11_window(window);
    if (x11.display == nullptr) return false;
    // A window manager that honours the request has resized the window
    // before it maps it, so by now the server knows the final size.
    XSync(x11.display, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x11.display, x11.window, &attributes) == 0) return false;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(x11.display, x11.window, attributes.root, 0, 0, &x, &y, &child);
    if (x == bounds.x && y == bounds.y && attributes.width == bounds.w &&
        attributes.height == bounds.h) {
        return false;
    }
    XMoveResizeWindow(x11.display, x11.window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                      static_cast<unsigned>(bounds.h));
    XRaiseWindow(x11.display, x11.window);
    XSync(x11.display, False);
    return true;
}

X11Fills::X11Fills(SDL_Window* window) {
    const X11Window x11 = x11_window(window);
    if (x11.display == nullptr) return;
    display_ = x11.display;
    window_ = x11.window;
    gc_ = XCreateGC(x11.display, x11.window, 0, nullptr);
}

X11Fills::~X11Fills() {
    if (gc_ != nullptr) XFreeGC(static_cast<::Display*>(display_), static_cast<GC>(gc_));
}

void X11Fills::fill(std::uint32_t pixel, const SDL_Rect* rects, std::size_t count) {
    if (gc_ == nullptr || count == 0) return;
    auto* display = static_cast<::Display*>(display_);
    auto* gc = static_cast<GC>(gc_);
    std::vector<XRectangle> x_rects(count);
    // X's rectangles are 16 bits; a window is far smaller than that.
    for (std::size_t i = 0; i < count; ++i) {
        x_rects[i].x = static_cast<short>(rects[i].x);
        x_rects[i].y = static_cast<short>(rects[i].y);
        x_rects[i].width = static_cast<unsigned short>(std::max(0, rects[i].w));
        x_rects[i].height = static_cast<unsigned short>(std::max(0, rects[i].h));
    }
    XSetForeground(display, gc, pixel);
    // Xlib splits a long list into as many requests as it needs.
    XFillRectangles(display, window_, gc, x_rects.data(), static_cast<int>(count));
}

void X11Fills::flush() {
    if (gc_ != nullptr) XFlush(static_cast<::Display*>(display_));
}

}  // namespace pobo::sdl
