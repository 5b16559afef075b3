// V: the name greeted last as a row of small letters; every letter typed
// grows its copies in the name one step. When all are full size, a tune
// and a butterfly that flutters about until a key is pressed.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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

constexpr std::size_t kMaxLetters = 13;  // the name's buffer, terminator included
constexpr std::size_t kShortNameLetters = 6;
using LetterRow = std::array<std::int16_t, kMaxLetters>;

// The middle of each letter's cell. A long name's letters 10 to 12 all get
// 0, where their cells are off the screen's edge and never show.
constexpr LetterRow kShortNamePlaces = {120, 200, 280, 360, 440, 520, 0, 0, 0, 0, 0, 0, 0};
constexpr LetterRow kLongNamePlaces = {64, 128, 192, 256, 320, 384, 448, 512, 576, 0, 0, 0, 0};
constexpr LetterRow kStartSizes = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
// Full-size letters fill their pitch without overlapping: 80 of 80 pixels
// (short) or 56 of 64 (long).
constexpr std::int16_t kShortFullSize = 10;
constexpr std::int16_t kLongFullSize = 7;

// The butterfly, drawn once near the top left and captured as an image.
constexpr std::array<std::int16_t, 10> kWings = {100, 50, 150, 75, 150, 50, 100, 75, 100, 50};
// The square the image holds, its edges included: 57 pixels a side.
struct ImageSquare {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
};
constexpr ImageSquare kImage = {95, 45, 151, 101};
constexpr auto kImageSide = static_cast<std::int16_t>(kImage.right - kImage.left + 1);
constexpr std::int16_t kMinHops = 20;
constexpr std::int16_t kHopShowMs = 200;

// A hop's step: rand mod range, negated when its half is odd.
std::int16_t hop_step(std::int16_t range) {
    auto step = static_cast<std::int16_t>(rand() % range);
    if ((step / 2) % 2 == 1) step = static_cast<std::int16_t>(-step);
    return step;
}

// The image's corner kept so that the whole image stays on the viewport.
std::int16_t kept_inside(std::int16_t corner, std::int16_t low, std::int16_t high) {
    if (low + corner + kImageSide - 1 > high) {
        return static_cast<std::int16_t>(high - low - kImageSide + 1);
    }
    if (corner < 0) return 0;
    return corner;
}

void butterfly_flight() {
    viewporttype viewport;
    getviewsettings(&viewport);
    const std::int16_t wing = random_colour();
    const std::int16_t knob = random_colour();  // may equal the wing colour

    setfillstyle(1, wing);
    fill_outline(kWings);
    filled_box(123, 56, 127, 68, wing);  // the body; leaves lines 3 pixels thick
    line(125, 58, 120, 55);              // in the colour of the letter that grew last
    filled_disc(120, 55, 2, knob);       // the knob colour is now the drawing colour
    line(125, 58, 130, 55);
    filled_disc(130, 55, 2, knob);

    // The buffer is freed however the flight ends: also when Ctrl-C ends
    // the program from the key test inside it.
    const std::unique_ptr<void, decltype(&std::free)> buffer(
        std::malloc(imagesize(kImage.left, kImage.top, kImage.right, kImage.bottom)), &std::free);
    void* image = buffer.get();
    // Without a buffer there is no flight: the butterfly stays where it was drawn.
    if (image == nullptr) return;
    getimage(kImage.left, kImage.top, kImage.right, kImage.bottom, image);
    putimage(kImage.left, kImage.top, image, XOR_PUT);  // takes the drawing off again

    auto x = static_cast<std::int16_t>(screen_max_x / 2);
    auto y = static_cast<std::int16_t>(screen_max_y / 2);
    std::int16_t min_hops = kMinHops;
    flush_keys();  // keys typed during the tune
    while (!key_ends_run(min_hops)) {
        // XOR twice: shown over whatever lies beneath, then that restored.
        putimage(x, y, image, XOR_PUT);
        delay(kHopShowMs);
        putimage(x, y, image, XOR_PUT);
        x = static_cast<std::int16_t>(x + hop_step(100));
        y = static_cast<std::int16_t>(y + hop_step(50));
        x = kept_inside(x, viewport.left, viewport.right);
        y = kept_inside(y, viewport.top, viewport.bottom);
    }
    // The key that ended the flight stays for the key loop.
}

}  // namespace

void name_picture() {
    const char* name = greeted_name.data();
    const auto letters = static_cast<std::int16_t>(std::strlen(name));
    if (letters == 0) return;  // the large V stays
    cleardevice();
    setbkcolor(random_back_colour());
    const bool long_name = static_cast<std::size_t>(letters) > kShortNameLetters;
    const LetterRow& places = long_name ? kLongNamePlaces : kShortNamePlaces;
    const std::int16_t full_size = long_name ? kLongFullSize : kShortFullSize;

    LetterRow place_x{};
    LetterRow colour{};
    LetterRow size = kStartSizes;
    char text[2] = {' ', '\0'};
    const auto middle_y = static_cast<std::int16_t>(screen_max_y / 2);
    // Each letter's cell is centred on its place (justification (1, 1) from
    // the key loop), so it grows evenly about it.
    auto draw_letter = [&](std::size_t i) {
        text[0] = name[i];
        outtextxy(place_x[i], middle_y, text);
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(letters); ++i) {
        place_x[i] = places[i];
        colour[i] = next_colour(random_colour());
        setcolor(colour[i]);
        settextstyle(0, 0, size[i]);
        draw_letter(i);
    }

    std::int8_t last_key = 'A';  // anything but Esc and Enter
    for (;;) {
        bool all_full = true;
        for (std::size_t i = 0; i < static_cast<std::size_t>(letters); ++i) {
            if (size[i] != full_size) all_full = false;
        }
        if (all_full) {
            tune_fanfare(3);
            butterfly_flight();
            return;
        }
        last_key = to_capital(read_key());
        for (std::size_t i = 0; i < static_cast<std::size_t>(letters); ++i) {
            // The name's own letter as stored: a small letter never matches.
            if (static_cast<std::int8_t>(name[i]) != last_key || size[i] >= full_size) continue;
            settextstyle(0, 0, size[i]);
            setcolor(getbkcolor());
            draw_letter(i);  // painted out
            size[i] = static_cast<std::int16_t>(size[i] + 1);
            setcolor(colour[i]);
            settextstyle(0, 0, size[i]);
            draw_letter(i);
            chirp_falling(static_cast<std::int16_t>(10 * place_x[i]), 10);
            if (size[i] == full_size) three_tones(10, 50, 20, 50, 40, 50);  // the rumble
        }
        if (last_key == kKeyEsc || last_key == kKeyEnter) return;
    }
}

}  // namespace pobo
