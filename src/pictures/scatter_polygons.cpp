// 0: dots, rings, letters and stars scattered over the screen, each with a
// tone that rises towards the bottom right. 1: random filled polygons over
// the large 1, one per key press.
#include <array>
#include <cstdint>

#include "common/colours.h"
#include "common/draw_helpers.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

enum class ScatterShape { kDot, kRing, kLetter, kStar };

constexpr std::int16_t kScatterPasses = 11;
// The polygon's point array: up to five corners are used, and the point
// after the last corner closes the shape.
constexpr std::size_t kPolygonPoints = 11;
constexpr std::int16_t kMaxPolygons = 10;

void draw_scatter_shape(ScatterShape shape, std::int16_t x, std::int16_t y) {
    switch (shape) {
        case ScatterShape::kDot:
            outtextxy(x, y, ".");
            break;
        case ScatterShape::kRing:
            circle(x, y, static_cast<std::int16_t>(5 + rand() % 50));
            break;
        case ScatterShape::kLetter:
            draw_char(x, y, static_cast<std::int8_t>('A' + rand() % 26));
            break;
        case ScatterShape::kStar:
            outtextxy(x, y, "*");
            break;
    }
}

}  // namespace

void scatter_picture() {
    std::int16_t min_shapes = 5;
    cleardevice();
    setbkcolor(random_back_colour());
    for (std::int16_t pass = 0; pass < kScatterPasses; ++pass) {
        for (std::int16_t item = 0;; ++item) {
            // A fresh bound before every item: items 0-10 always come, so a
            // pass has 11 to 40.
            const auto bound = static_cast<std::int16_t>(10 + rand() % 30);
            if (bound < item) break;
            if (key_ends_run(min_shapes)) return;  // the speaker is silent here
            const auto x = static_cast<std::int16_t>(rand() % screen_max_x);
            const auto y = static_cast<std::int16_t>(rand() % screen_max_y);
            setcolor(next_colour(getcolor()));
            sound(static_cast<std::int16_t>(x + y + 50));
            delay(static_cast<std::int16_t>((x + y) / 2));
            settextstyle(0, 0, static_cast<std::int16_t>(3 + rand() % 20));
            draw_scatter_shape(static_cast<ScatterShape>(rand() % 4), x, y);
            nosound();
            delay(static_cast<std::int16_t>((x + y) / 4));
        }
    }
    nosound();
}

void polygon_picture() {
    std::int16_t min_polygons = 3;
    std::int16_t colour = random_colour();
    // The screen stays as the key loop left it: the polygons fall on the large 1.
    for (std::int16_t polygon = 0; polygon < kMaxPolygons; ++polygon) {
        std::array<std::int16_t, 2 * kPolygonPoints> points{};
        for (std::size_t i = 0; i < kPolygonPoints; ++i) {
            points[2 * i] = static_cast<std::int16_t>(10 + rand() % (screen_max_x - 30));
            points[2 * i + 1] = static_cast<std::int16_t>(10 + rand() % (screen_max_y - 30));
        }
        colour = next_colour(colour);
        setfillstyle(static_cast<std::int16_t>(1 + rand() % 11), colour);
        const auto corners = static_cast<std::size_t>(3 + rand() % 3);
        points[2 * corners] = points[0];
        points[2 * corners + 1] = points[1];
        // Outlined in the large 1's colour with the solid 1-pixel line.
        fillpoly(static_cast<std::int16_t>(corners + 1), points.data());
        random_three_tones();
        if (key_ends_run(min_polygons)) return;  // the key stays unread
        read_key();
    }
}

}  // namespace pobo
