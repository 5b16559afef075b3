// B: twelve rings shrinking towards the middle, each followed by a lower
// tone. E: a diagonal chain of fifteen ellipses and a rising glide.
// F: fifteen star outlines at random places, one per key press.
#include "activities/rocket.h"
#include "common/colours.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

void shrinking_rings() {
    const std::int16_t cx = static_cast<std::int16_t>(screen_max_x / 2);
    const std::int16_t cy = static_cast<std::int16_t>(screen_max_y / 2);
    std::int16_t r = static_cast<std::int16_t>(screen_max_y / 2);
    setcolor(63);
    cleardevice();
    setbkcolor(random_back_colour());
    while (r > 10) {
        circle(cx, cy, r);  // the key loop's solid 1-pixel line
        r = static_cast<std::int16_t>(r - 20);
        pause_or_key();
        // 229 Hz down to 29 Hz; the last request, 9 Hz, is too low for the
        // speaker and leaves the 29 Hz tone on until the silence below.
        sound(static_cast<std::int16_t>(r + 10));
    }
    nosound();
    sleep(2);
}

void ellipse_chain() {
    cleardevice();
    setbkcolor(random_back_colour());
    setcolor(random_colour());
    std::int16_t x = 100;
    std::int16_t y = 100;
    // Centres (100 + 30k, 120 + 20k) for k = 0 to 14, one after the other
    // without a pause.
    while (x < screen_max_x - 100) {
        setlinestyle(0, 0, 3);
        y = static_cast<std::int16_t>(y + 20);
        ellipse(x, y, 0, 360, 100, 50);
        x = static_cast<std::int16_t>(x + 30);
    }
    tune_rising_glide(5);  // the 3 key's tune
}

void star_scatter() {
    cleardevice();
    setbkcolor(random_back_colour());
    // The stars take the colour that the spelling boxes left current.
    for (std::int16_t i = 10; i < screen_max_x / 4; i = static_cast<std::int16_t>(i + 10)) {
        const std::int16_t y = static_cast<std::int16_t>(rand() % screen_max_y);
        const std::int16_t x = static_cast<std::int16_t>(rand() % screen_max_x);
        const std::int16_t size = static_cast<std::int16_t>(rand() % (screen_max_x / 12) + 10);
        star_outline(size, x, y);
        wait_key();
        tune_chirps(1, 0);  // the chirp once, with no rest after it
    }
}

}  // namespace pobo
