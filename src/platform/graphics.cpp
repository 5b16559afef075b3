// The graphics services on the current machine: state, the failure rule,
// and the period cost of every call. The pixels themselves are drawn by the
// rasteriser (raster_shapes.h).
//
// Every call charges its cost after drawing: kGraphicsCallNs for the call
// (kPixelCallNs in all for putpixel/getpixel), plus each outline, fill or
// text pixel the shape computes, on the screen or clipped off it.
#include "platform/graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"
#include "platform/period_costs.h"
#include "platform/raster_shapes.h"
#include "platform/runtime.h"

namespace pobo {
namespace {

constexpr char kNotInitialisedMessage[] = "BGI Error: Graphics not initialized (use 'initgraph')\n";
// What initgraph reports through its driver argument.
constexpr std::int16_t kDriverNotDetected = -2;
constexpr std::int16_t kVgaDriver = 9;
constexpr std::int16_t kVgaHighMode = 2;  // 640x480, 16 colours
// Our dotted line: two pixels on, two off, which still reads as dots when
// the line is 3 pixels thick.
constexpr std::uint16_t kDottedPattern = 0xCCCC;
constexpr std::uint16_t kSolidPattern = 0xFFFF;
constexpr std::int16_t kUserLineStyle = 4;  // the pattern argument gives the dots
constexpr std::int64_t kScreenPixels = std::int64_t{kScreenWidth} * kScreenHeight;

std::uint8_t colour_number(std::int16_t colour) {
    return static_cast<std::uint8_t>(colour & 15);  // modulo 16, as the card's 4 planes keep it
}

// The machine, once graphics are known to be on; otherwise the program ends
// the way the period library ended it.
Machine& drawing_machine() {
    Machine& m = machine();
    if (!m.graphics_on) {
        std::fputs(kNotInitialisedMessage, stdout);
        std::fflush(stdout);
        pobo::exit(-1);
    }
    return m;
}

// Charges a call that changed nothing visible.
void charge(Machine& m, std::int64_t ns) {
    m.advance(ns);
}

// Charges a call that changed the screen.
void charge_drawn(Machine& m, std::int64_t ns) {
    m.touch();
    m.advance(ns);
}

std::int64_t outline_cost(std::int64_t pixels) {
    return cost::kGraphicsCallNs + pixels * cost::kOutlinePixelNs;
}

std::int64_t fill_cost(std::int64_t pixels) {
    return cost::kGraphicsCallNs + pixels * cost::kFillPixelNs;
}

raster::Pen pen_of(const GraphicsState& g) {
    raster::Pen pen;
    pen.colour = colour_number(g.colour);
    pen.pattern = g.line.pattern;
    pen.thickness = g.line.thickness;
    return pen;
}

raster::FillStyle fill_of(const FillSettings& fill) {
    return raster::make_fill_style(fill.pattern, colour_number(fill.colour));
}

int text_size(const TextSettings& settings) {
    return settings.size <= 0 ? 1 : settings.size;
}

// The sides of an image, each cut to what its 16-bit header can hold.
std::int64_t image_side(std::int16_t a, std::int16_t b) {
    const std::int64_t side = std::llabs(std::int64_t{b} - a) + 1;
    return side > 0xFFFF ? 0xFFFF : side;
}

void clear_screen(Machine& m) {
    std::memset(m.screen.pixels.data(), 0, m.screen.pixels.size());
    m.gfx.x = 0;
    m.gfx.y = 0;
    charge_drawn(m, fill_cost(kScreenPixels));
}

}  // namespace

// --- start and stop ------------------------------------------------------

void registerbgidriver() {
    charge(machine(), cost::kGraphicsCallNs);
}

void initgraph(std::int16_t* driver, std::int16_t* mode, const char* /*path*/) {
    Machine& m = machine();
    if (!m.graphics_available) {
        if (driver != nullptr) *driver = kDriverNotDetected;
        charge(m, cost::kGraphicsCallNs);
        return;
    }
    m.graphics_on = true;
    m.screen.mode = ScreenMode::kGraphics;
    m.gfx = GraphicsState{};
    for (std::size_t i = 0; i < m.screen.palette.size(); ++i) {
        m.screen.palette[i] = static_cast<std::uint8_t>(i);
    }
    std::memset(m.screen.pixels.data(), 0, m.screen.pixels.size());
    if (driver != nullptr) *driver = kVgaDriver;
    if (mode != nullptr) *mode = kVgaHighMode;
    charge_drawn(m, cost::kGraphicsCallNs);
}

void closegraph() {
    Machine& m = machine();
    m.graphics_on = false;
    m.screen.mode = ScreenMode::kText;
    charge_drawn(m, cost::kGraphicsCallNs);
}

std::int16_t getmaxx() {
    charge(drawing_machine(), cost::kGraphicsQueryNs);
    return kScreenWidth - 1;
}

std::int16_t getmaxy() {
    charge(drawing_machine(), cost::kGraphicsQueryNs);
    return kScreenHeight - 1;
}

std::int16_t getmaxcolor() {
    charge(drawing_machine(), cost::kGraphicsQueryNs);
    return 15;
}

// --- state ---------------------------------------------------------------

void setcolor(std::int16_t colour) {
    Machine& m = drawing_machine();
    m.gfx.colour = colour;  // kept as given; drawing uses it modulo 16
    charge(m, cost::kGraphicsCallNs);
}

std::int16_t getcolor() {
    Machine& m = drawing_machine();
    charge(m, cost::kGraphicsQueryNs);
    return m.gfx.colour;
}

void setbkcolor(std::int16_t colour) {
    Machine& m = drawing_machine();
    if (colour < 0 || colour > 15) {
        charge(m, cost::kGraphicsCallNs);
        return;
    }
    // Colour number 0 now shows the standard colour `colour`: every pixel
    // of colour 0 changes at once.
    m.gfx.background = colour;
    m.screen.palette[0] = static_cast<std::uint8_t>(colour);
    charge_drawn(m, cost::kGraphicsCallNs);
}

std::int16_t getbkcolor() {
    Machine& m = drawing_machine();
    charge(m, cost::kGraphicsQueryNs);
    return m.gfx.background;
}

void setfillstyle(std::int16_t pattern, std::int16_t colour) {
    Machine& m = drawing_machine();
    // Patterns beyond the table are refused and the fill style stays.
    if (pattern >= 0 && pattern < raster::kFillPatternCount) {
        m.gfx.fill.pattern = pattern;
        m.gfx.fill.colour = colour;
    }
    charge(m, cost::kGraphicsCallNs);
}

void setlinestyle(std::int16_t style, std::uint16_t pattern, std::int16_t thickness) {
    Machine& m = drawing_machine();
    m.gfx.line.style = style;
    // line.pattern holds the dots actually drawn. The program uses only
    // solid and dotted lines, so the centre and dashed styles (2, 3) are
    // drawn solid.
    m.gfx.line.pattern = style == DOTTED_LINE      ? kDottedPattern
                         : style == kUserLineStyle ? pattern
                                                   : kSolidPattern;
    m.gfx.line.thickness = thickness == 3 ? 3 : 1;
    charge(m, cost::kGraphicsCallNs);
}

void settextstyle(std::int16_t font, std::int16_t direction, std::int16_t size) {
    Machine& m = drawing_machine();
    // Only font 0, horizontal, is ever drawn; the values are kept as given.
    m.gfx.text.font = font;
    m.gfx.text.direction = direction;
    m.gfx.text.size = size;
    charge(m, cost::kGraphicsCallNs);
}

void settextjustify(std::int16_t horizontal, std::int16_t vertical) {
    Machine& m = drawing_machine();
    if (horizontal >= 0 && horizontal <= 2 && vertical >= 0 && vertical <= 2) {
        m.gfx.justify.horizontal = horizontal;
        m.gfx.justify.vertical = vertical;
    }
    charge(m, cost::kGraphicsCallNs);
}

void setusercharsize(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
    // The 8x8 font only scales by the text size: nothing changes here.
    charge(drawing_machine(), cost::kGraphicsCallNs);
}

void moveto(std::int16_t x, std::int16_t y) {
    Machine& m = drawing_machine();
    m.gfx.x = x;
    m.gfx.y = y;
    charge(m, cost::kGraphicsCallNs);
}

std::int16_t getx() {
    Machine& m = drawing_machine();
    charge(m, cost::kGraphicsQueryNs);
    return m.gfx.x;
}

std::int16_t gety() {
    Machine& m = drawing_machine();
    charge(m, cost::kGraphicsQueryNs);
    return m.gfx.y;
}

// --- outlines ------------------------------------------------------------

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    Machine& m = drawing_machine();
    const std::int64_t pixels = raster::draw_line(m.screen, pen_of(m.gfx), x1, y1, x2, y2);
    charge_drawn(m, outline_cost(pixels));
}

void lineto(std::int16_t x, std::int16_t y) {
    Machine& m = drawing_machine();
    const std::int64_t pixels = raster::draw_line(m.screen, pen_of(m.gfx), m.gfx.x, m.gfx.y, x, y);
    m.gfx.x = x;
    m.gfx.y = y;
    charge_drawn(m, outline_cost(pixels));
}

void linerel(std::int16_t dx, std::int16_t dy) {
    Machine& m = drawing_machine();
    // The new position wraps in 16 bits, as the period library's did.
    const auto x = static_cast<std::int16_t>(m.gfx.x + dx);
    const auto y = static_cast<std::int16_t>(m.gfx.y + dy);
    const std::int64_t pixels = raster::draw_line(m.screen, pen_of(m.gfx), m.gfx.x, m.gfx.y, x, y);
    m.gfx.x = x;
    m.gfx.y = y;
    charge_drawn(m, outline_cost(pixels));
}

void rectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    Machine& m = drawing_machine();
    const raster::Pen pen = pen_of(m.gfx);
    const int x0 = std::min(left, right);
    const int x1 = std::max(left, right);
    const int y0 = std::min(top, bottom);
    const int y1 = std::max(top, bottom);
    // Thick top and bottom edges reach one pixel further each way, so the
    // outer corners come out square instead of notched.
    const int reach = pen.thickness == 3 ? 1 : 0;
    std::int64_t pixels = 0;
    pixels += raster::draw_line(m.screen, pen, x0 - reach, y0, x1 + reach, y0);
    pixels += raster::draw_line(m.screen, pen, x1, y0, x1, y1);
    pixels += raster::draw_line(m.screen, pen, x1 + reach, y1, x0 - reach, y1);
    pixels += raster::draw_line(m.screen, pen, x0, y1, x0, y0);
    charge_drawn(m, outline_cost(pixels));
}

void circle(std::int16_t x, std::int16_t y, std::int16_t radius) {
    Machine& m = drawing_machine();
    const std::int64_t pixels =
        raster::draw_ellipse(m.screen, pen_of(m.gfx), x, y, radius, radius, 0, 360);
    charge_drawn(m, outline_cost(pixels));
}

void arc(std::int16_t x, std::int16_t y, std::int16_t start_deg, std::int16_t end_deg,
         std::int16_t radius) {
    Machine& m = drawing_machine();
    const std::int64_t pixels =
        raster::draw_ellipse(m.screen, pen_of(m.gfx), x, y, radius, radius, start_deg, end_deg);
    charge_drawn(m, outline_cost(pixels));
}

void ellipse(std::int16_t x, std::int16_t y, std::int16_t start_deg, std::int16_t end_deg,
             std::int16_t x_radius, std::int16_t y_radius) {
    Machine& m = drawing_machine();
    const std::int64_t pixels =
        raster::draw_ellipse(m.screen, pen_of(m.gfx), x, y, x_radius, y_radius, start_deg, end_deg);
    charge_drawn(m, outline_cost(pixels));
}

// --- filled shapes -------------------------------------------------------

void bar(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    Machine& m = drawing_machine();
    const std::int64_t pixels =
        raster::fill_bar(m.screen, fill_of(m.gfx.fill), left, top, right, bottom);
    charge_drawn(m, fill_cost(pixels));
}

void fillpoly(std::int16_t num_points, const std::int16_t* points) {
    Machine& m = drawing_machine();
    if (points == nullptr || num_points <= 0) {
        charge(m, cost::kGraphicsCallNs);
        return;
    }
    const std::int64_t filled =
        raster::fill_polygon(m.screen, fill_of(m.gfx.fill), points, num_points);
    // The outline goes round and back to the first point, over the fill.
    const raster::Pen pen = pen_of(m.gfx);
    std::int64_t outlined = 0;
    for (int i = 0; i < num_points; ++i) {
        const int j = (i + 1) % num_points;
        outlined += raster::draw_line(m.screen, pen, points[2 * i], points[2 * i + 1],
                                      points[2 * j], points[2 * j + 1]);
    }
    charge_drawn(m, fill_cost(filled) + outlined * cost::kOutlinePixelNs);
}

void fillellipse(std::int16_t x, std::int16_t y, std::int16_t x_radius, std::int16_t y_radius) {
    Machine& m = drawing_machine();
    const std::int64_t filled =
        raster::fill_ellipse(m.screen, fill_of(m.gfx.fill), x, y, x_radius, y_radius);
    const std::int64_t outlined =
        raster::draw_ellipse(m.screen, pen_of(m.gfx), x, y, x_radius, y_radius, 0, 360);
    charge_drawn(m, fill_cost(filled) + outlined * cost::kOutlinePixelNs);
}

void floodfill(std::int16_t x, std::int16_t y, std::int16_t border) {
    Machine& m = drawing_machine();
    const std::int64_t filled =
        raster::flood_fill(m.screen, fill_of(m.gfx.fill), x, y, colour_number(border));
    charge_drawn(m, fill_cost(filled));
}

// --- pixels and images ---------------------------------------------------

void putpixel(std::int16_t x, std::int16_t y, std::int16_t colour) {
    Machine& m = drawing_machine();
    raster::plot(m.screen, x, y, colour_number(colour));
    charge_drawn(m, cost::kPixelCallNs);
}

std::int16_t getpixel(std::int16_t x, std::int16_t y) {
    Machine& m = drawing_machine();
    const std::int16_t colour = raster::on_screen(x, y) ? m.screen.at(x, y) : 0;
    charge(m, cost::kPixelCallNs);
    return colour;
}

std::uint32_t imagesize(std::int16_t left, std::int16_t top, std::int16_t right,
                        std::int16_t bottom) {
    charge(drawing_machine(), cost::kGraphicsQueryNs);
    return static_cast<std::uint32_t>(4 + image_side(left, right) * image_side(top, bottom));
}

void getimage(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
              void* buffer) {
    Machine& m = drawing_machine();
    if (buffer != nullptr) {
        const std::int64_t width = image_side(left, right);
        const std::int64_t height = image_side(top, bottom);
        const std::int64_t x0 = left < right ? left : right;
        const std::int64_t y0 = top < bottom ? top : bottom;
        auto* out = static_cast<std::uint8_t*>(buffer);
        out[0] = static_cast<std::uint8_t>(width & 0xFF);
        out[1] = static_cast<std::uint8_t>(width >> 8);
        out[2] = static_cast<std::uint8_t>(height & 0xFF);
        out[3] = static_cast<std::uint8_t>(height >> 8);
        out += 4;
        for (std::int64_t y = y0; y < y0 + height; ++y) {
            for (std::int64_t x = x0; x < x0 + width; ++x) {
                *out++ = raster::on_screen(x, y) ? m.screen.at(int(x), int(y)) : 0;
            }
        }
    }
    charge(m, cost::kGraphicsCallNs);
}

void putimage(std::int16_t left, std::int16_t top, const void* buffer, std::int16_t /*op*/) {
    Machine& m = drawing_machine();
    if (buffer == nullptr) {
        charge(m, cost::kGraphicsCallNs);
        return;
    }
    // The program only ever puts with XOR, so every put is an XOR.
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    const std::int64_t width = in[0] | (in[1] << 8);
    const std::int64_t height = in[2] | (in[3] << 8);
    in += 4;
    for (std::int64_t row = 0; row < height; ++row) {
        const std::int64_t y = top + row;
        if (y < 0 || y >= kScreenHeight) continue;
        for (std::int64_t column = 0; column < width; ++column) {
            const std::int64_t x = left + column;
            if (x < 0 || x >= kScreenWidth) continue;
            m.screen.at(int(x), int(y)) ^= in[row * width + column] & 15;
        }
    }
    charge_drawn(m, cost::kGraphicsCallNs);
}

// --- screen and text -----------------------------------------------------

void cleardevice() {
    clear_screen(drawing_machine());
}

void clearviewport() {
    // The viewport is always the whole screen.
    clear_screen(drawing_machine());
}

void getviewsettings(viewporttype* viewport) {
    Machine& m = drawing_machine();
    if (viewport != nullptr) *viewport = {0, 0, kScreenWidth - 1, kScreenHeight - 1, 1};
    charge(m, cost::kGraphicsQueryNs);
}

void outtextxy(std::int16_t x, std::int16_t y, const char* text) {
    Machine& m = drawing_machine();
    if (text == nullptr) {
        charge(m, cost::kGraphicsCallNs);
        return;
    }
    const std::int64_t n = text_size(m.gfx.text);
    const std::int64_t width = 8 * n * static_cast<std::int64_t>(std::strlen(text));
    const std::int64_t height = 8 * n;
    // The whole string is placed against (x, y); "middle" rounds so that
    // the string starts half its size before the point.
    std::int64_t left = x;
    if (m.gfx.justify.horizontal == 1) left = x - width / 2;
    if (m.gfx.justify.horizontal == 2) left = x - width;
    std::int64_t top = y;
    if (m.gfx.justify.vertical == 1) top = y - height / 2;
    if (m.gfx.justify.vertical == 0) top = y - height;
    const raster::TextCount count =
        raster::draw_text(m.screen, colour_number(m.gfx.colour), int(n), left, top, text);
    charge_drawn(m, cost::kGraphicsCallNs + count.characters * cost::kTextCharNs +
                        count.set_bits * (cost::kTextSetBitNs + n * n * cost::kFillPixelNs));
}

std::int16_t textwidth(const char* text) {
    Machine& m = drawing_machine();
    charge(m, cost::kGraphicsQueryNs);
    if (text == nullptr) return 0;
    return static_cast<std::int16_t>(8 * text_size(m.gfx.text) *
                                     static_cast<int>(std::strlen(text)));
}

}  // namespace pobo
