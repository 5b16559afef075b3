// '/' and '\': a number pad whose cells fill as their digits are typed,
// then a steam engine built part by part, named "TOM", with shimmering
// smoke and now and then a chuff.
#include <array>
#include <cstdint>

#include "common/colours.h"
#include "common/draw_helpers.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "pictures/pictures.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

// One cell of the pad, laid out like a numeric keypad. The top row's
// labels sit 14 pixels above their cell's middle.
struct PadCell {
    char digit;
    const char* label;
    std::int16_t label_x;
    std::int16_t label_y;
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
};
// Row by row from the top, left to right: the order of the outlines and labels.
constexpr std::array<PadCell, 9> kPadCells = {{
    {'7', "7", 105, 61, 0, 0, 210, 150},
    {'8', "8", 315, 61, 210, 0, 420, 150},
    {'9', "9", 525, 61, 420, 0, 630, 150},
    {'4', "4", 105, 225, 0, 150, 210, 300},
    {'5', "5", 315, 225, 210, 150, 420, 300},
    {'6', "6", 525, 225, 420, 150, 630, 300},
    {'1', "1", 105, 375, 0, 300, 210, 450},
    {'2', "2", 315, 375, 210, 300, 420, 450},
    {'3', "3", 525, 375, 420, 300, 630, 450},
}};
// Indexed by key code; a digit's entry holds its code once it was typed.
constexpr std::size_t kSeenEntries = 70;

const PadCell* cell_of(std::int8_t key) {
    for (const PadCell& cell : kPadCells) {
        if (cell.digit == key) return &cell;
    }
    return nullptr;  // '0' has no cell
}

// The engine's three outlines, x and y alternating, each closed on its
// first point. (440,230) is given twice in the boiler.
constexpr std::array<std::int16_t, 32> kBoiler = {
    250, 150, 400, 150, 400, 130, 420, 130, 420, 150, 460, 150, 460, 230, 440, 230,
    440, 230, 440, 265, 420, 265, 420, 300, 130, 300, 130, 265, 250, 265, 250, 150};
constexpr std::array<std::int16_t, 30> kCab = {120, 120, 250, 120, 250, 180, 380, 180, 380, 265,
                                               90,  265, 90,  170, 175, 170, 175, 240, 190, 240,
                                               190, 180, 210, 180, 210, 135, 120, 135, 120, 120};
constexpr std::array<std::int16_t, 46> kFootplate = {
    60,  250, 70,  250, 70,  265, 480, 265, 480, 280, 490, 280, 490, 270, 500, 270,
    500, 310, 490, 310, 490, 290, 480, 290, 480, 295, 470, 295, 470, 280, 90,  280,
    90,  310, 80,  310, 80,  270, 70,  270, 70,  280, 60,  280, 60,  250};

constexpr std::array<std::int16_t, 3> kWheelX = {200, 300, 400};
constexpr std::int16_t kWheelY = 310;
constexpr std::int16_t kWheelRadius = 40;

// A patch of smoke pixels above and behind the chimney.
struct SmokePatch {
    std::int16_t left;
    std::int16_t width;
    std::int16_t top;
    std::int16_t height;
};
// Nearest the chimney first.
constexpr std::array<SmokePatch, 3> kSmokePatches = {{
    {400, 6, 100, 8},
    {380, 8, 80, 10},
    {360, 16, 60, 20},
}};

constexpr std::int16_t kStepsPerPass = 30;
constexpr std::int16_t kNameStep = 9;  // the step of each pass at which the name changes colour

void puff_smoke() {
    // White, or the background colour, which wipes.
    const std::int16_t colour = rand() % 4 == 2 ? std::int16_t{15} : getbkcolor();
    for (const SmokePatch& patch : kSmokePatches) {
        const auto y = static_cast<std::int16_t>(patch.top + rand() % patch.height);
        const auto x = static_cast<std::int16_t>(patch.left + rand() % patch.width);
        putpixel(x, y, colour);
    }
}

// Three low tones of random pitch and length.
void chuff() {
    const auto d3_ms = static_cast<std::int16_t>(50 + rand() % 500);
    const auto f3_hz = static_cast<std::int16_t>(50 + rand() % 60);
    const auto d2_ms = static_cast<std::int16_t>(50 + rand() % 400);
    const auto f2_hz = static_cast<std::int16_t>(50 + rand() % 200);
    const auto d1_ms = static_cast<std::int16_t>(50 + rand() % 400);
    const auto f1_hz = static_cast<std::int16_t>(50 + rand() % 100);
    three_tones(f1_hz, d1_ms, f2_hz, d2_ms, f3_hz, d3_ms);
}

}  // namespace

void number_pad() {
    cleardevice();
    setbkcolor(random_back_colour());
    setcolor(random_colour());
    std::array<std::int16_t, kSeenEntries> seen{};
    for (const PadCell& cell : kPadCells) rectangle(cell.left, cell.top, cell.right, cell.bottom);
    settextstyle(0, 0, 8);  // 64 x 64 cells; the locomotive's number keeps this size
    settextjustify(1, 1);
    for (const PadCell& cell : kPadCells) outtextxy(cell.label_x, cell.label_y, cell.label);

    std::int8_t last_key = '-';
    std::int16_t fill_colour = random_colour();
    std::int16_t count = 0;
    while (count < 9) {
        last_key = wait_new_key(last_key);
        if (last_key == kKeyEsc) return;
        if (last_key < '0' || last_key > '9') continue;
        random_three_tones();
        fill_colour = next_colour(fill_colour);
        setfillstyle(static_cast<std::int16_t>(rand() % 11 + 1), fill_colour);
        const PadCell* cell = cell_of(last_key);
        if (cell == nullptr) continue;  // 0 sounds but fills nothing
        bar(cell->left, cell->top, cell->right, cell->bottom);
        std::int16_t& entry = seen[static_cast<std::size_t>(last_key)];
        if (entry != last_key) ++count;
        entry = last_key;
    }
    wait_key();
}

void locomotive_picture() {
    std::int16_t min_passes = 3;
    cleardevice();
    setbkcolor(0);
    setcolor(63);
    std::int16_t name_colour = 0;

    for (const std::int16_t x : kWheelX) {
        setfillstyle(1, 1);
        setlinestyle(0, 0, 3);
        circle(x, kWheelY, kWheelRadius);
        floodfill(x, kWheelY, getcolor());
        read_key();
    }
    filled_outline(kBoiler, 8);
    read_key();
    filled_outline(kCab, 1);
    outtextxy(130, 220, "1");  // at the size the number pad left
    read_key();
    // The plate's top edge (y 264) lies 20 rows below the number's last
    // row (243): it covers none of the number.
    filled_outline(kFootplate, 4);
    read_key();
    setfillstyle(1, 15);
    bar(120, 315, 420, 305);  // the coupling rod, its corners given bottom first
    read_key();

    settextstyle(0, 0, 4);
    setcolor(62);
    settextjustify(1, 1);
    outtextxy(270, 225, "TOM");
    while (!key_ends_run(min_passes)) {
        for (std::int16_t step = 0; step < kStepsPerPass; ++step) {
            puff_smoke();
            if (rand() % 100 == 29) chuff();
            delay(20);
            if (step == kNameStep) {
                name_colour = next_colour(name_colour);
                setcolor(name_colour);
                outtextxy(270, 225, "TOM");
            }
        }
    }
    read_key();  // the key that ended the animation
}

}  // namespace pobo
