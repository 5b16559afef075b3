// The toy's window: the machine's screen scaled by the largest whole factor
// that fits, centred on black, nearest-neighbour.
//
// The frame is drawn straight into the window's own image (SDL's window
// surface: shared memory on X11) and only the rows that changed since the
// last frame are converted, scaled and sent. On X11 a whole frame that is
// a few areas of one colour each (the logo's first frame) is sent as
// rectangles for the X server to fill instead (see solid_areas.h).
//
// There is no SDL renderer, so no OpenGL: where a desktop has no hardware
// OpenGL, an accelerated renderer (or SDL's default of keeping even a
// software window image in an OpenGL texture) loads a software OpenGL stack
// that alone keeps over 60 MB resident and delays the first frame; and
// SDL's software renderer spends most of its time in a general-purpose
// scaler and in clearing the whole window every frame, several times what a
// whole-factor scaler of the changed rows costs (the twinkling sky in full
// screen: 12% of a core through the renderer). The image is sent as it is
// finished, without waiting for vsync; a compositing desktop (and SDL's
// Wayland driver) shows it tear-free.
//
// On a native Wayland window SDL 2.26 has no plain window image: there the
// image is SDL's texture of it (OpenGL, with vsync), drawn into the same
// way (see desktop_session.h for the choice of Wayland or X11).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/sdl/solid_areas.h"
#include "platform/machine.h"
#include "platform/non_copyable.h"

namespace pobo::sdl {

class X11Fills;

struct WindowOptions {
    bool windowed = false;   // a resizable window instead of full screen
    int display_index = -1;  // which monitor; -1: the one under the mouse pointer
};

class Display : private NonCopyable {
public:
    Display();
    ~Display();

    // Opens the window. False, after one line on stderr, when no window can
    // be opened (no display, no window image).
    bool open(const WindowOptions& options);
    bool is_open() const { return window_ != nullptr; }
    // Closes the window (again harmless).
    void close();

    // True when the window already shows this state of the screen.
    bool shows(const Screen& screen) const {
        return has_frame_ && shown_version_ == screen.version && shown_mode_ == screen.mode;
    }
    // Shows the screen: sends the rows that changed since the last frame.
    void show(const Screen& screen);
    // The window's image was lost or resized, or the window was shown: the
    // next frame is drawn whole (and a grab put off until the window was
    // really on screen is taken).
    void invalidate();
    // The window lost the keyboard focus: in full screen, one line says
    // that the desktop's shortcuts work again (once a run).
    void focus_lost();
    // The display's refresh period: frames are presented at most this often.
    std::int64_t frame_period_ns() const { return frame_period_ns_; }
    // One line on the window.
    std::string report() const;

private:
    struct Layout {
        int surface_width = 0;
        int surface_height = 0;
        int frame_height = 0;  // 480 for graphics, 400 for text
        int factor = 0;        // whole scale factor; 0: shrunk to fit
        SDL_Rect target{};     // where the frame lands in the window
        bool operator==(const Layout& other) const;
    };
    Layout layout_for(const SDL_Surface& surface, int frame_height) const;
    void draw_rows(SDL_Surface& surface, const std::uint8_t* frame, int first_row, int end_row,
                   int first_column, int end_column);
    void draw_shrunk(SDL_Surface& surface, const std::uint8_t* frame);
    // Draws the frame (whole, or the stretches that changed) into the window
    // image and sends it.
    void send_image(SDL_Surface& surface, const std::uint8_t* frame, bool whole);
    // Sends the whole frame as filled rectangles; false when there is no
    // filling or the frame has too many areas for it.
    bool fill_whole(const SDL_Surface& surface, const std::uint8_t* frame);

    // Holds the keyboard and keeps the pointer inside (full screen).
    void grab_input();

    SDL_Window* window_ = nullptr;
    std::unique_ptr<X11Fills> fills_;
    bool grab_pending_ = false;
    bool wayland_ = false;  // a native Wayland window
    bool full_screen_ = false;
    bool focus_loss_noted_ = false;
    bool has_frame_ = false;
    bool whole_ = true;
    std::uint64_t shown_version_ = 0;
    ScreenMode shown_mode_ = ScreenMode::kText;
    Layout layout_;
    std::array<std::uint32_t, 16> colours_{};  // in the window image's pixel format
    std::vector<std::uint8_t> shown_;          // the colour numbers on screen now
    std::vector<std::uint8_t> text_pixels_;
    std::vector<SDL_Rect> changed_;
    std::vector<SolidArea> areas_;
    std::int64_t frame_period_ns_ = 16'666'667;
};

}  // namespace pobo::sdl
