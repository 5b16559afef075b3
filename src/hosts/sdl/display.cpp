#include "hosts/sdl/display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hosts/sdl/desktop_session.h"
#include "hosts/sdl/x11_window.h"

namespace pobo::sdl {

namespace {

constexpr const char* kTitle = "Pobo Klimpa";
// How long the window may take to appear before the toy draws on without
// it: a window manager maps a new window within a fraction of a second
// when it runs at all.
constexpr int kShowTimeoutMs = 5000;
// More changed stretches than this are sent as one rectangle around them
// all (each rectangle is one request to the X server).
constexpr std::size_t kMaxRects = 256;
// A whole frame of more areas of one colour than this goes as an image: the
// logo's frames are 9 to 129, a picture or the text screen thousands.
// Filling 1,024 rectangles (8 KB of requests) costs the X server less than
// reading an image that is already mapped in.
constexpr std::size_t kMaxFillAreas = 1024;

// The monitor under the mouse pointer: where the parent is looking.
int display_under_pointer() {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const SDL_Point pointer{x, y};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds)) return i;
    }
    return 0;
}

int choose_display(int requested) {
    const int count = SDL_GetNumVideoDisplays();
    if (requested < 0) return display_under_pointer();
    if (requested >= count) {
        std::fprintf(stderr, "pobo-klimpa: there is no display %d (displays 0 to %d); using 0\n",
                     requested, count - 1);
        return 0;
    }
    // Displays whose areas overlap are told apart by nothing SDL can use:
    // it puts a window on the first display that holds the window's
    // centre. Separate X screens (:0.0 and :0.1) each start at 0,0, so the
    // toy would open on the first screen at the size of the other.
    SDL_Rect wanted{};
    SDL_GetDisplayBounds(requested, &wanted);
    for (int i = 0; i < requested; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_HasIntersection(&bounds, &wanted)) {
            std::fprintf(stderr,
                         "pobo-klimpa: display %d lies over display %d (a separate X screen?), "
                         "where no window can be put; using display %d\n",
                         requested, i, i);
            return i;
        }
    }
    return requested;
}

// Twice the size when the desktop has room for it with a title bar.
int window_factor(int display) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return 1;
    return (usable.w >= 2 * kScreenWidth + 40 && usable.h >= 2 * kScreenHeight + 60) ? 2 : 1;
}

// One pixel of the window image, whatever its depth (32 bits on every
// desktop of today; the others only for completeness).
void put_pixel(std::uint8_t* at, int bytes_per_pixel, std::uint32_t value) {
    switch (bytes_per_pixel) {
        case 4:
            std::memcpy(at, &value, 4);
            break;
        case 2: {
            const auto value16 = static_cast<std::uint16_t>(value);
            std::memcpy(at, &value16, 2);
            break;
        }
        case 3:
            at[0] = static_cast<std::uint8_t>(value);
            at[1] = static_cast<std::uint8_t>(value >> 8);
            at[2] = static_cast<std::uint8_t>(value >> 16);
            break;
        default:
            at[0] = static_cast<std::uint8_t>(value);
            break;
    }
}

// A changed row's first and last-plus-one changed column; false when equal.
bool changed_columns(const std::uint8_t* now, const std::uint8_t* before, int& first, int& end) {
    if (std::memcmp(now, before, kScreenWidth) == 0) return false;
    first = 0;
    while (now[first] == before[first]) ++first;
    end = kScreenWidth;
    while (now[end - 1] == before[end - 1]) --end;
    return true;
}

}  // namespace

bool Display::Layout::operator==(const Layout& other) const {
    return surface_width == other.surface_width && surface_height == other.surface_height &&
           frame_height == other.frame_height && factor == other.factor &&
           target.x == other.target.x && target.y == other.target.y && target.w == other.target.w &&
           target.h == other.target.h;
}

Display::Display() = default;

Display::~Display() {
    close();
}

bool Display::open(const WindowOptions& options) {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    // In full screen the keys are the toy's: the desktop's shortcuts,
    // Alt-Tab included, reach the program, and losing focus (a
    // notification) leaves the toy on screen.
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
    SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The screensaver waits while the toy plays full screen; a window is
    // one among others, and the desktop's screensaver goes on as usual
    // (SDL_EnableScreenSaver() after the start did not hold on X11: with
    // this hint "0" the screensaver stayed suspended).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, options.windowed ? "1" : "0");
    // On Windows SDL makes Alt+F4 a close request of its own; in full
    // screen it is a key like the others.
    if (!options.windowed) SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");

    if (!start_video()) return false;
    wayland_ = on_wayland();
    // On X11 the window image is kept in plain shared memory (see
    // display.h). SDL 2.26's Wayland driver has no such plain image: there
    // "0" leaves no window image at all, and the image is an OpenGL
    // texture, presented with vsync. Set in the environment,
    // SDL_FRAMEBUFFER_ACCELERATION=1 takes the texture on X11 too.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, wayland_ ? "1" : "0");
    const int display = choose_display(options.display_index);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int width = kScreenWidth;
    int height = kScreenHeight;
    if (options.windowed) {
        flags |= SDL_WINDOW_RESIZABLE;
        width *= window_factor(display);
        height *= window_factor(display);
    } else {
        // Borderless too, for when no window manager takes it full screen.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    }
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                               SDL_WINDOWPOS_CENTERED_DISPLAY(display), width, height, flags);
    const bool shown = window_ != nullptr && show_window_within(window_, kShowTimeoutMs);
    if (window_ != nullptr && !shown) {
        std::fprintf(stderr,
                     "pobo-klimpa: the window was not shown within %d s (is the window manager "
                     "still starting?); playing on, it appears when the desktop shows it\n",
                     kShowTimeoutMs / 1000);
        grab_pending_ = !options.windowed;
    }
    SDL_Rect bounds{};
    if (shown && !options.windowed && SDL_GetDisplayBounds(display, &bounds) == 0) {
        // Full screen whether or not a window manager honoured the request.
        cover_display_if_needed(window_, bounds);
    }
    fills_ = std::make_unique<X11Fills>(window_);
    SDL_Surface* surface = window_ != nullptr ? SDL_GetWindowSurface(window_) : nullptr;
    if (surface == nullptr) {
        std::fprintf(stderr, "pobo-klimpa: no window could be opened: %s\n", SDL_GetError());
        close();
        return false;
    }

    SDL_ShowCursor(SDL_DISABLE);
    if (!options.windowed) SDL_DisableScreenSaver();
    // A window not yet really shown cannot be grabbed (SDL would retry
    // for 5 s): the grab waits for its first exposure.
    if (!options.windowed && !grab_pending_) grab_input();
    full_screen_ = !options.windowed;
    if (full_screen_ && wayland_ && !wayland_offers_shortcut_inhibit()) {
        std::fprintf(stderr,
                     "pobo-klimpa: this Wayland desktop cannot give the toy all the keys (it lacks "
                     "the keyboard-shortcuts-inhibit protocol): its own shortcuts still work\n");
    }
    SDL_StartTextInput();

    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        frame_period_ns_ = 1'000'000'000 / mode.refresh_rate;
    }
    return true;
}

void Display::grab_input() {
    // The pointer cannot leave through a screen edge, and the keyboard is
    // held (on X11 and Wayland alike).
    SDL_SetWindowMouseGrab(window_, SDL_TRUE);
    SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
    grab_pending_ = false;
}

void Display::focus_lost() {
    // On X11 the grab keeps the keys; a Wayland compositor stops inhibiting
    // its shortcuts when the window loses focus (and GNOME does not start
    // when its user answers Deny).
    if (!full_screen_ || focus_loss_noted_) return;
    std::fprintf(stderr,
                 "pobo-klimpa: the toy lost the keyboard focus: the desktop's own shortcuts work "
                 "until it is in front again\n");
    focus_loss_noted_ = true;
}

void Display::invalidate() {
    whole_ = true;
    if (grab_pending_ && window_ != nullptr) grab_input();
}

void Display::close() {
    fills_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Display::Layout Display::layout_for(const SDL_Surface& surface, int frame_height) const {
    Layout layout;
    layout.surface_width = surface.w;
    layout.surface_height = surface.h;
    layout.frame_height = frame_height;
    layout.factor = std::min(surface.w / kScreenWidth, surface.h / frame_height);
    if (layout.factor >= 1) {
        layout.target.w = kScreenWidth * layout.factor;
        layout.target.h = frame_height * layout.factor;
    } else {
        // A window made smaller than the screen: fit, keeping the shape.
        layout.target.w = std::max(1, std::min(surface.w, surface.h * kScreenWidth / frame_height));
        layout.target.h = std::max(1, layout.target.w * frame_height / kScreenWidth);
    }
    layout.target.x = (surface.w - layout.target.w) / 2;
    layout.target.y = (surface.h - layout.target.h) / 2;
    return layout;
}

void Display::draw_rows(SDL_Surface& surface, const std::uint8_t* frame, int first_row, int end_row,
                        int first_column, int end_column) {
    const int factor = layout_.factor;
    const int bytes = surface.format->BytesPerPixel;
    const auto row_bytes = static_cast<std::size_t>(end_column - first_column) * factor * bytes;
    auto* pixels = static_cast<std::uint8_t*>(surface.pixels);
    for (int y = first_row; y < end_row; ++y) {
        std::uint8_t* out =
            pixels + static_cast<std::size_t>(layout_.target.y + y * factor) * surface.pitch +
            static_cast<std::size_t>(layout_.target.x + first_column * factor) * bytes;
        const std::uint8_t* in = frame + static_cast<std::size_t>(y) * kScreenWidth;
        if (bytes == 4) {
            auto* word = reinterpret_cast<std::uint32_t*>(out);
            for (int x = first_column; x < end_column; ++x) {
                const std::uint32_t colour = colours_[in[x] & 15];
                for (int k = 0; k < factor; ++k) *word++ = colour;
            }
        } else {
            std::uint8_t* at = out;
            for (int x = first_column; x < end_column; ++x) {
                for (int k = 0; k < factor; ++k, at += bytes)
                    put_pixel(at, bytes, colours_[in[x] & 15]);
            }
        }
        for (int copy = 1; copy < factor; ++copy) {
            std::memcpy(out + static_cast<std::size_t>(copy) * surface.pitch, out, row_bytes);
        }
    }
}

void Display::draw_shrunk(SDL_Surface& surface, const std::uint8_t* frame) {
    const int bytes = surface.format->BytesPerPixel;
    const SDL_Rect& target = layout_.target;
    auto* pixels = static_cast<std::uint8_t*>(surface.pixels);
    for (int ty = 0; ty < target.h; ++ty) {
        const int y = ty * layout_.frame_height / target.h;
        std::uint8_t* out = pixels + static_cast<std::size_t>(target.y + ty) * surface.pitch +
                            static_cast<std::size_t>(target.x) * bytes;
        for (int tx = 0; tx < target.w; ++tx, out += bytes) {
            const int x = tx * kScreenWidth / target.w;
            put_pixel(out, bytes,
                      colours_[frame[static_cast<std::size_t>(y) * kScreenWidth + x] & 15]);
        }
    }
}

bool Display::fill_whole(const SDL_Surface& surface, const std::uint8_t* frame) {
    if (!fills_ || !fills_->available() || layout_.factor < 1) return false;
    const SDL_Rect& target = layout_.target;
    if (!cut_into_solid_areas(frame, layout_.frame_height,
                              FramePlacement{target.x, target.y, layout_.factor}, kMaxFillAreas,
                              areas_)) {
        return false;
    }
    // The black around the frame: above, below, left and right of it.
    const SDL_Rect around[] = {
        {0, 0, surface.w, target.y},
        {0, target.y + target.h, surface.w, surface.h - target.y - target.h},
        {0, target.y, target.x, target.h},
        {target.x + target.w, target.y, surface.w - target.x - target.w, target.h},
    };
    changed_.clear();
    for (const SDL_Rect& rect : around) {
        if (rect.w > 0 && rect.h > 0) changed_.push_back(rect);
    }
    fills_->fill(SDL_MapRGB(surface.format, 0, 0, 0), changed_.data(), changed_.size());
    for (std::size_t colour = 0; colour < colours_.size(); ++colour) {
        changed_.clear();
        for (const SolidArea& area : areas_) {
            if ((area.colour & 15) == colour) {
                changed_.push_back(SDL_Rect{area.x, area.y, area.width, area.height});
            }
        }
        fills_->fill(colours_[colour], changed_.data(), changed_.size());
    }
    changed_.clear();
    fills_->flush();
    return true;
}

void Display::send_image(SDL_Surface& surface, const std::uint8_t* frame, bool whole) {
    changed_.clear();
    if (whole) SDL_FillRect(&surface, nullptr, SDL_MapRGB(surface.format, 0, 0, 0));
    if (SDL_MUSTLOCK(&surface)) SDL_LockSurface(&surface);
    if (whole) {
        if (layout_.factor >= 1) {
            draw_rows(surface, frame, 0, layout_.frame_height, 0, kScreenWidth);
        } else {
            draw_shrunk(surface, frame);
        }
        changed_.push_back(SDL_Rect{0, 0, surface.w, surface.h});
    } else {
        // The changed stretch of each changed row is sent; stretches in
        // neighbouring rows that overlap are sent as one rectangle, in frame
        // pixels here. Each is drawn whole before it is sent: outside what
        // was sent before, the window image may hold anything (a filled
        // frame does not draw into it).
        int last_row = -2;
        for (int y = 0; y < layout_.frame_height; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
            int first = 0;
            int end = 0;
            if (!changed_columns(frame + row, shown_.data() + row, first, end)) continue;
            std::memcpy(shown_.data() + row + first, frame + row + first,
                        static_cast<std::size_t>(end - first));
            const SDL_Rect stretch{first, y, end - first, 1};
            if (last_row == y - 1 && !changed_.empty() &&
                stretch.x < changed_.back().x + changed_.back().w &&
                changed_.back().x < stretch.x + stretch.w) {
                SDL_Rect& rect = changed_.back();
                const int right = std::max(rect.x + rect.w, stretch.x + stretch.w);
                rect.x = std::min(rect.x, stretch.x);
                rect.w = right - rect.x;
                rect.h += 1;
            } else {
                changed_.push_back(stretch);
            }
            last_row = y;
        }
        if (changed_.size() > kMaxRects) {
            SDL_Rect all = changed_.front();
            for (const SDL_Rect& rect : changed_) SDL_UnionRect(&all, &rect, &all);
            changed_.assign(1, all);
        }
        const int factor = layout_.factor;
        for (SDL_Rect& rect : changed_) {
            draw_rows(surface, frame, rect.y, rect.y + rect.h, rect.x, rect.x + rect.w);
            rect = SDL_Rect{layout_.target.x + rect.x * factor, layout_.target.y + rect.y * factor,
                            rect.w * factor, rect.h * factor};
        }
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
    if (!changed_.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, changed_.data(), static_cast<int>(changed_.size()));
    }
}

void Display::show(const Screen& screen) {
    if (!is_open()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;

    const bool text = screen.mode == ScreenMode::kText;
    const std::uint8_t* frame = screen.pixels.data();
    if (text) {
        text_pixels_.resize(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight);
        render_text_screen(screen.text, text_pixels_.data());
        frame = text_pixels_.data();
    }
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // The text screen keeps the standard colours: light grey on black.
        const std::uint32_t rgb = text ? kStandardRgb[i] : screen.rgb(static_cast<std::uint8_t>(i));
        colours[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                                static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
    const Layout layout = layout_for(*surface, text ? kTextPixelHeight : kScreenHeight);
    const bool whole =
        whole_ || !has_frame_ || !(layout == layout_) || colours != colours_ || layout.factor == 0;
    if (whole) {
        layout_ = layout;
        colours_ = colours;
        shown_.assign(frame, frame + static_cast<std::size_t>(kScreenWidth) * layout_.frame_height);
    }
    // A filled frame leaves the window image untouched: the next frames
    // draw into it each rectangle they send, whole.
    const bool filled = whole && fill_whole(*surface, frame);
    if (!filled) send_image(*surface, frame, whole);
    has_frame_ = true;
    whole_ = false;
    shown_version_ = screen.version;
    shown_mode_ = screen.mode;
}

std::string Display::report() const {
    if (!is_open()) return "window: none";
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    char line[200];
    std::snprintf(line, sizeof line, "window: %dx%d, scale %d, frame period %.2f ms", width, height,
                  layout_.factor, frame_period_ns_ / 1e6);
    return line;
}

}  // namespace pobo::sdl
