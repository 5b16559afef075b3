// Area fills: spans of the fill pattern, written a row at a time (memset
// where the pattern row is uniform), for bars, polygons and flood fills.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/raster_shapes.h"

namespace pobo::raster {
namespace {

// The fill patterns, eight rows top to bottom, bit 7 leftmost. Pattern 0
// is the empty fill; 1 to 11 are the patterns the program's pictures use.
constexpr std::array<std::array<std::uint8_t, 8>, kFillPatternCount> kFillPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 0 empty
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},  // 1 solid
    {0xff, 0xff, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00},  // 2 horizontal stripes
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // 3 thin rising diagonals
    {0xe0, 0xc1, 0x83, 0x07, 0x0e, 0x1c, 0x38, 0x70},  // 4 thick rising diagonals
    {0xf0, 0x78, 0x3c, 0x1e, 0x0f, 0x87, 0xc3, 0xe1},  // 5 thick falling diagonals
    {0xa5, 0xd2, 0x69, 0xb4, 0x5a, 0x2d, 0x96, 0x4b},  // 6 broken falling diagonals
    {0xff, 0x88, 0x88, 0x88, 0xff, 0x88, 0x88, 0x88},  // 7 grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // 8 diamonds
    {0xcc, 0x33, 0xcc, 0x33, 0xcc, 0x33, 0xcc, 0x33},  // 9 checks
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // 10 sparse dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // 11 dots
}};

// a / b rounded down, for b > 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

FillStyle make_fill_style(int pattern, std::uint8_t colour) {
    FillStyle style;
    if (pattern >= 0 && pattern < kFillPatternCount) {
        style.rows = kFillPatterns[static_cast<std::size_t>(pattern)];
    }
    style.colour = colour;
    return style;
}

void fill_span(Screen& screen, const FillStyle& fill, std::int64_t y, std::int64_t x0,
               std::int64_t x1) {
    if (y < 0 || y >= kScreenHeight) return;
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min<std::int64_t>(x1, kScreenWidth - 1);
    if (x0 > x1) return;
    std::uint8_t* row = screen.pixels.data() + y * kScreenWidth;
    const std::uint8_t bits = fill.rows[static_cast<std::size_t>(y & 7)];
    const auto length = static_cast<std::size_t>(x1 - x0 + 1);
    if (bits == 0xff || bits == 0x00) {
        std::memset(row + x0, bits == 0xff ? fill.colour : 0, length);
        return;
    }
    // The row's eight colours, written a 64-bit word at a time where the
    // span covers whole 8-pixel cells.
    std::uint8_t colours[8] = {};
    for (int i = 0; i < 8; ++i) colours[i] = ((bits >> (7 - i)) & 1u) ? fill.colour : 0;
    std::int64_t x = x0;
    for (; x <= x1 && (x & 7) != 0; ++x) row[x] = colours[x & 7];
    for (; x + 7 <= x1; x += 8) std::memcpy(row + x, colours, 8);
    for (; x <= x1; ++x) row[x] = colours[x & 7];
}

std::int64_t fill_bar(Screen& screen, const FillStyle& fill, int left, int top, int right,
                      int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int first = std::max(top, 0);
    const int last = std::min(bottom, kScreenHeight - 1);
    for (int y = first; y <= last; ++y) fill_span(screen, fill, y, left, right);
    return (std::int64_t{right} - left + 1) * (std::int64_t{bottom} - top + 1);
}

std::int64_t fill_polygon(Screen& screen, const FillStyle& fill, const std::int16_t* points,
                          int count) {
    if (points == nullptr || count <= 0) return 0;
    int top = points[1];
    int bottom = points[1];
    for (int i = 1; i < count; ++i) {
        top = std::min<int>(top, points[2 * i + 1]);
        bottom = std::max<int>(bottom, points[2 * i + 1]);
    }
    // Each row at pixel centres: crossings of the edges that span it (an
    // edge counts from its upper end, inclusive, to its lower end,
    // exclusive), rounded to the nearest pixel, paired left to right. The
    // even-odd pairing fills every lobe of a self-crossing outline. Rows off
    // the screen are still counted: their pixels cost as if drawn.
    std::vector<std::int64_t> crossings;
    crossings.reserve(static_cast<std::size_t>(count));
    std::int64_t pixels = 0;
    for (int y = top; y <= bottom; ++y) {
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            std::int64_t xa = points[2 * i];
            std::int64_t ya = points[2 * i + 1];
            std::int64_t xb = points[2 * j];
            std::int64_t yb = points[2 * j + 1];
            if (ya == yb) continue;
            if (ya > yb) {
                std::swap(xa, xb);
                std::swap(ya, yb);
            }
            if (y < ya || y >= yb) continue;
            const std::int64_t run = yb - ya;
            crossings.push_back(xa + floor_div(2 * (y - ya) * (xb - xa) + run, 2 * run));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            pixels += crossings[k + 1] - crossings[k] + 1;
            fill_span(screen, fill, y, crossings[k], crossings[k + 1]);
        }
    }
    return pixels;
}

std::int64_t flood_fill(Screen& screen, const FillStyle& fill, int x, int y, std::uint8_t border) {
    if (!on_screen(x, y)) return 0;
    const std::uint8_t* pixels = screen.pixels.data();
    auto index = [](int px, int py) { return static_cast<std::size_t>(py) * kScreenWidth + px; };
    if (pixels[index(x, y)] == border) return 0;

    // First find the region on the screen as it stands, marking each pixel
    // once in a bitmap; only then paint it. The pattern may well write the
    // border colour, and the bitmap stops any pixel from being taken twice,
    // so the fill always ends.
    std::vector<std::uint64_t> taken(kScreenWidth * kScreenHeight / 64, 0);
    auto open = [&](int px, int py) {
        const std::size_t i = index(px, py);
        return pixels[i] != border && ((taken[i >> 6] >> (i & 63)) & 1u) == 0;
    };
    struct Span {
        int y = 0;
        int left = 0;
        int right = 0;
    };
    std::vector<Span> spans;
    std::vector<std::pair<int, int>> seeds{{x, y}};  // an explicit stack, not recursion
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        if (!open(sx, sy)) continue;
        int left = sx;
        int right = sx;
        while (left > 0 && open(left - 1, sy)) --left;
        while (right < kScreenWidth - 1 && open(right + 1, sy)) ++right;
        for (int px = left; px <= right; ++px) {
            const std::size_t i = index(px, sy);
            taken[i >> 6] |= std::uint64_t{1} << (i & 63);
        }
        spans.push_back({sy, left, right});
        // One seed for every open run just above and just below the span.
        for (const int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= kScreenHeight) continue;
            int px = left;
            while (px <= right) {
                if (!open(px, ny)) {
                    ++px;
                    continue;
                }
                seeds.push_back({px, ny});
                while (px <= right && open(px, ny)) ++px;
            }
        }
    }

    std::int64_t filled = 0;
    for (const Span& span : spans) {
        fill_span(screen, fill, span.y, span.left, span.right);
        filled += span.right - span.left + 1;
    }
    return filled;
}

}  // namespace pobo::raster
