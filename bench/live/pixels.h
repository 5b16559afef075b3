// The live benchmark's eyes: the whole screen grabbed through MIT-SHM,
// and the waits on what it shows.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "live/x_session.h"

namespace pobo::live {

// Colours as the toy shows them (the standard EGA/VGA colours).
constexpr std::uint32_t kYellow = 0xFFFF55;  // the logo's frame and letters
constexpr std::uint32_t kWhite = 0xFFFFFF;   // the farewell's letters
constexpr std::uint32_t kRgbMask = 0xFFFFFF;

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

// What every wait needs: the screen, the toy and the window keeper.
struct Session {
    ScreenGrab& screen;
    Toy& toy;
    WindowKeeper& keeper;
};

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
std::optional<Clock::time_point> wait_for_logo(Session& session);

// Waits (grabbing slowly) until the screen has not changed for still_ms.
void wait_still(Session& session, double still_ms, double timeout_ms);

// Fails unless the screen changes within a second: the animation whose
// CPU is measured next is really running.
void expect_moving(Session& session, const char* what);

// Waits for the logo's first frame and prints exec to it.
Clock::time_point print_logo_shown(Session& session);

}  // namespace pobo::live
