// Ellipses, circles and their arcs, outlined and filled. One quarter of the
// outline is traced with the midpoint method and mirrored into the other
// three; the fill takes its row widths from the same trace, so an outline
// and a fill of the same ellipse always meet, and drawing a shape again in
// another colour covers it exactly.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/raster_shapes.h"

namespace pobo::raster {
namespace {

// A pixel of the quarter outline, as offsets from the centre (both >= 0).
// `x_major` marks the flat part, where the trace steps along x: a thick
// outline is widened across the trace direction (in y there, else in x).
struct QuarterPoint {
    int x = 0;
    int y = 0;
    bool x_major = false;
};

// The quarter from (0, ry) to (rx, 0), one pixel per step.
std::vector<QuarterPoint> trace_quarter(std::int64_t rx, std::int64_t ry) {
    std::vector<QuarterPoint> points;
    points.reserve(static_cast<std::size_t>(rx + ry + 1));
    if (rx == 0 || ry == 0) {
        // Degenerate: a straight piece along one axis (or a single point).
        if (rx == 0) {
            for (std::int64_t y = ry; y >= 0; --y) points.push_back({0, int(y), false});
        } else {
            for (std::int64_t x = 0; x <= rx; ++x) points.push_back({int(x), 0, true});
        }
        return points;
    }
    // Decision values are scaled by 4 to stay in integers; with radii up to
    // 32767 every term stays below 2^63.
    const std::int64_t rx2 = rx * rx;
    const std::int64_t ry2 = ry * ry;
    std::int64_t x = 0;
    std::int64_t y = ry;
    std::int64_t d = 4 * ry2 - 4 * rx2 * ry + rx2;
    while (ry2 * x < rx2 * y) {  // slope flatter than 45 degrees: step along x
        points.push_back({int(x), int(y), true});
        ++x;
        if (d < 0) {
            d += 4 * (2 * ry2 * x + ry2);
        } else {
            --y;
            d += 4 * (2 * ry2 * x - 2 * rx2 * y + ry2);
        }
    }
    d = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * ((y - 1) * (y - 1) - ry2);
    while (y >= 0) {  // steeper: step along y
        points.push_back({int(x), int(y), false});
        --y;
        if (d > 0) {
            d += 4 * (rx2 - 2 * rx2 * y);
        } else {
            ++x;
            d += 4 * (2 * ry2 * x - 2 * rx2 * y + rx2);
        }
    }
    // Very flat ellipses can leave the trace short of (rx, 0); finish it.
    for (std::int64_t fx = points.back().x + 1; fx <= rx; ++fx) {
        points.push_back({int(fx), 0, true});
    }
    return points;
}

// Which part of the ellipse an arc covers, in degrees.
struct Sweep {
    bool whole = true;
    double start_deg = 0.0;  // 0 <= start < 360
    double sweep_deg = 360.0;
};

Sweep make_sweep(int start_deg, int end_deg) {
    const int start = ((start_deg % 360) + 360) % 360;
    const int sweep = (((end_deg - start_deg) % 360) + 360) % 360;
    if (sweep == 0 && start_deg != end_deg) return {};
    return {false, double(start), double(sweep)};
}

// The angle of a point of the ellipse, measured as the parameter t of
// (rx cos t, ry sin t) with y pointing up, so that 90 degrees is the top
// whatever the radii. dy is the screen offset (pointing down).
bool in_sweep(const Sweep& sweep, std::int64_t dx, std::int64_t dy, std::int64_t rx,
              std::int64_t ry) {
    if (sweep.whole) return true;
    const double up = double(-dy) * double(rx > 0 && ry > 0 ? rx : 1);
    const double across = double(dx) * double(rx > 0 && ry > 0 ? ry : 1);
    constexpr double kDegreesPerRadian = 57.29577951308232;
    double angle = std::atan2(up, across) * kDegreesPerRadian - sweep.start_deg;
    if (angle < 0.0) angle += 360.0;
    if (angle < 0.0) angle += 360.0;
    constexpr double kSlack = 1e-9;  // a pixel exactly on an end angle belongs to the arc
    return angle <= sweep.sweep_deg + kSlack || angle >= 360.0 - kSlack;
}

}  // namespace

std::int64_t draw_ellipse(Screen& screen, const Pen& pen, int cx, int cy, int rx, int ry,
                          int start_deg, int end_deg) {
    if (rx < 0 || ry < 0) return 0;
    const std::vector<QuarterPoint> quarter = trace_quarter(rx, ry);
    const Sweep sweep = make_sweep(start_deg, end_deg);
    const int half = pen.thickness == 3 ? 1 : 0;
    constexpr int kMirrors[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

    std::int64_t pixels = 0;  // distinct pixels of the whole outline
    for (std::size_t i = 0; i < quarter.size(); ++i) {
        const QuarterPoint& p = quarter[i];
        const bool pen_down = (pen.pattern >> (15 - (i & 15))) & 1u;
        for (const auto& mirror : kMirrors) {
            // Points on an axis have one mirror image fewer.
            if ((mirror[0] < 0 && p.x == 0) || (mirror[1] < 0 && p.y == 0)) continue;
            ++pixels;
            if (!pen_down) continue;
            const std::int64_t dx = std::int64_t{mirror[0]} * p.x;
            const std::int64_t dy = std::int64_t{mirror[1]} * p.y;
            const std::int64_t x = cx + dx;
            const std::int64_t y = cy + dy;
            if (x < -half || x >= kScreenWidth + half || y < -half || y >= kScreenHeight + half) {
                continue;
            }
            if (!in_sweep(sweep, dx, dy, rx, ry)) continue;
            for (int k = -half; k <= half; ++k) {
                if (p.x_major) {
                    plot(screen, x, y + k, pen.colour);
                } else {
                    plot(screen, x + k, y, pen.colour);
                }
            }
        }
    }
    // A thick curve costs what its trace does: the period driver widened
    // each traced point in its inner loop, the cost of which the per-point
    // figure already holds. (Charging three traces made one rainbow arc of
    // the ship take 25 ms, where the period PC drew it in under 15.)
    if (sweep.whole) return pixels;
    // An arc is charged for its share of the outline.
    return std::llround(double(pixels) * sweep.sweep_deg / 360.0);
}

std::int64_t fill_ellipse(Screen& screen, const FillStyle& fill, int cx, int cy, int rx, int ry) {
    if (rx < 0 || ry < 0) return 0;
    std::vector<int> half_width(static_cast<std::size_t>(ry) + 1, 0);
    for (const QuarterPoint& p : trace_quarter(rx, ry)) {
        int& width = half_width[static_cast<std::size_t>(p.y)];
        width = std::max(width, p.x);
    }
    std::int64_t pixels = 0;
    for (std::int64_t dy = -ry; dy <= ry; ++dy) {
        const std::int64_t width = half_width[static_cast<std::size_t>(std::llabs(dy))];
        pixels += 2 * width + 1;
        fill_span(screen, fill, cy + dy, cx - width, cx + width);
    }
    return pixels;
}

}  // namespace pobo::raster
