// Straight lines: one pixel per step along the major axis, the minor
// coordinate rounded to the nearest pixel. Thick lines are three copies
// offset across the major axis, so they are 3 pixels wide measured along
// the minor axis, whatever their slope.
#include <algorithm>
#include <cstdlib>

#include "platform/raster_shapes.h"

namespace pobo::raster {

std::int64_t draw_line(Screen& screen, const Pen& pen, int x1, int y1, int x2, int y2) {
    const std::int64_t dx = std::int64_t{x2} - x1;
    const std::int64_t dy = std::int64_t{y2} - y1;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major_start = x_major ? x1 : y1;
    const std::int64_t minor_start = x_major ? y1 : x1;
    const std::int64_t major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t minor_step = (x_major ? dy : dx) < 0 ? -1 : 1;
    const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    const std::int64_t minor_run = x_major ? std::llabs(dy) : std::llabs(dx);
    const std::int64_t major_limit = x_major ? kScreenWidth : kScreenHeight;
    const int half = pen.thickness == 3 ? 1 : 0;
    const std::int64_t computed = (steps + 1) * (2 * half + 1);

    // Only the steps whose major coordinate lies on the screen can show;
    // walking just those keeps a line from (-30000,-30000) as cheap as any.
    std::int64_t first = 0;
    std::int64_t last = steps;
    if (major_step > 0) {
        first = std::max(first, -major_start);
        last = std::min(last, major_limit - 1 - major_start);
    } else {
        first = std::max(first, major_start - (major_limit - 1));
        last = std::min(last, major_start);
    }
    if (first > last) return computed;

    // Minor offset at step i: floor((2 * i * minor_run + steps) / (2 * steps)),
    // kept as quotient and remainder so each step costs an add.
    const std::int64_t denominator = 2 * std::max<std::int64_t>(steps, 1);
    const std::int64_t numerator = 2 * first * minor_run + steps;
    std::int64_t offset = numerator / denominator;
    std::int64_t remainder = numerator % denominator;

    for (std::int64_t i = first; i <= last; ++i) {
        if ((pen.pattern >> (15 - (i & 15))) & 1u) {
            const std::int64_t major = major_start + major_step * i;
            const std::int64_t minor = minor_start + minor_step * offset;
            for (int k = -half; k <= half; ++k) {
                if (x_major) {
                    plot(screen, major, minor + k, pen.colour);
                } else {
                    plot(screen, minor + k, major, pen.colour);
                }
            }
        }
        remainder += 2 * minor_run;
        if (remainder >= denominator) {
            remainder -= denominator;
            ++offset;
        }
    }
    return computed;
}

}  // namespace pobo::raster
