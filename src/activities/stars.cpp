// Stars: the star sky twinkling until a key waits, and the flying saucer
// that crosses it afterwards.
#include "activities/stars.h"

#include "activities/activities.h"
#include "activities/rocket.h"
#include "common/globals.h"
#include "common/tunes.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

void twinkle_pass() {
    srand(1);
    for (std::int16_t n = 0; n < 1000; ++n) {
        const auto x = static_cast<std::int16_t>(rand() % screen_max_x);
        const auto y = static_cast<std::int16_t>(rand() % screen_max_y);
        rand();  // where the sky drew the star's colour
        const auto c = static_cast<std::int16_t>(getpixel(x, y) + 1);
        // The centre moves two steps on in the cycle 1..15.
        putpixel(x, y, static_cast<std::int16_t>(c % getmaxcolor() + 1));
        if (rand() % 20 == 0) {
            // The arms take one above the centre's old colour; 16 shows as 0.
            putpixel(static_cast<std::int16_t>(x + 1), y, c);
            putpixel(static_cast<std::int16_t>(x - 1), y, c);
            putpixel(x, static_cast<std::int16_t>(y + 1), c);
            putpixel(x, static_cast<std::int16_t>(y - 1), c);
        }
    }
}

void redraw_sky() {
    star_field();
    twinkle_pass();
}

void twinkling_sky() {
    star_field();  // over whatever the key loop left: no clearing
    while (kbhit() == 0) twinkle_pass();
}

namespace {

constexpr std::int16_t kSaucerRadiusX = 50;
constexpr std::int16_t kSaucerRadiusY = 25;

void saucer_windows(std::int16_t x, std::int16_t y) {
    setcolor(1);
    setfillstyle(1, getcolor());
    circle(static_cast<std::int16_t>(x - 20), y, 7);
    floodfill(static_cast<std::int16_t>(x - 20), y, getcolor());
    circle(x, y, 5);
    floodfill(x, y, getcolor());
    circle(static_cast<std::int16_t>(x + 20), y, 7);
    floodfill(static_cast<std::int16_t>(x + 20), y, getcolor());
}

}  // namespace

void saucer_flight() {
    setlinestyle(SOLID_LINE, 0, 1);
    redraw_sky();
    std::int16_t y = 300;
    // Eleven steps along a shallow arc, down until x = 300, then up again.
    for (std::int16_t x = 0; x < 640; x = static_cast<std::int16_t>(x + 60)) {
        y = static_cast<std::int16_t>(x < 340 ? y + 5 : y - 5);
        setcolor(63);
        setfillstyle(1, 4);
        fillellipse(x, y, kSaucerRadiusX, kSaucerRadiusY);
        saucer_windows(x, y);
        setfillstyle(1, getbkcolor());
        tune_rising_steps(2);  // the hum
        setcolor(getbkcolor());
        fillellipse(x, y, kSaucerRadiusX, kSaucerRadiusY);  // wipes a band of sky away
    }
}

}  // namespace pobo
