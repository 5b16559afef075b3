/*
 * Draws the fixed screens through the platform's graphics and text calls, which keep colours, line
 * style, justification and text style from one call to the next. Nothing here restores that state,
 * so a later screen must set what it needs itself. The greeting and the information screen first
 * move the shared greeted_name on between the two forenames; the quit question shares only the
 * greeting's box.
 */
#include "shell/screens.h"

#include <array>
#include <cstring>

#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

constexpr const char* kRule = "---------------------------------------------------------------";

// The information screen, line by line after its tab: 63 characters each
// (trailing blanks included); the last line has 62 and no newline.
constexpr std::array<const char*, 24> kInfoLines = {
    kRule,
    "POBO KLIMPA V2.4                                 (PC 640K VGA) ",
    kRule,
    "JOLLIKAT - Participation Simplicity Surprise Fun               ",
    kRule,
    "Pobo Klimpa is designed to be a child's very first introduction",
    "to a computer. Each key pressed produces a different shape,    ",
    "colour, noise or game. Children gain familiarity with letters  ",
    "and numbers as well as learning their way around a keyboard.   ",
    kRule,
    "The personalised key is V                                      ",
    "(P)iano (D)raw (C)hase                                         ",
    "(R)ocket (S)tars (A)nt (W)rite                                 ",
    kRule,
    // Where the toy comes from: our own six lines.
    "Pobo Klimpa - a keyboard toy for a child's first steps         ",
    "Free software, made for small hands                            ",
    "Every key shows its letter, then a picture, a tune or a game   ",
    "Runs full screen; grown-ups quit with ESC, then Y              ",
    "No files, no network, no adverts: just keys and colours        ",
    "Made with care by the Pobo Klimpa developers                   ",
    kRule,
    "Use ESC or RETURN to end games.     (This screen is printable) ",
    kRule,
    "TOUCH ANY KEY TO PROCEED                                      ",
};

// The greeting and the quit question share their box.
void draw_message_box(std::int16_t fill_colour) {
    settextstyle(0, 0, 0);
    settextjustify(0, 2);
    setlinestyle(0, 0, 3);
    setfillstyle(1, fill_colour);
    setcolor(63);
    bar(1, 1, 400, 80);
    // Colour 62 stays in force after the frame is drawn, so the text the callers add takes it too.
    if (getbkcolor() == 1) setcolor(62);  // the frame must show on a blue background
    rectangle(1, 1, 400, 80);
    rectangle(10, 10, 390, 70);
    setusercharsize(1, 1, 1, 1);
}

}  // namespace

void toggle_greeted_name() {
    // With ANNA and BEN, a greeted ANNA gives BEN, and BEN, no longer matching the first name,
    // gives ANNA again. Without a second name the first is copied each time, even when it is
    // empty.
    if (std::strcmp(greeted_name.data(), forename_1.data()) == 0 && forename_2[0] != '\0') {
        greeted_name = forename_2;
    } else {
        greeted_name = forename_1;
    }
}

void logo_screen() {
    setlinestyle(0, 0, 3);
    setfillstyle(1, 1);
    setcolor(63);
    bar(100, 100, 500, 400);
    if (getbkcolor() == 1) setcolor(62);
    rectangle(100, 100, 500, 400);
    rectangle(110, 110, 490, 390);
    settextjustify(0, 2);
    settextstyle(0, 0, 5);
    setusercharsize(4, 1, 4, 1);
    // The box is 400 wide and 300 high from (100, 100), so the two words start at x 200, one at y
    // 200 and the other at y 300.
    outtextxy(100 + 400 / 4, 100 + 300 / 3, "Pobo");
    outtextxy(100 + 400 / 4, 100 + 2 * (300 / 3), "Klimpa");
    play_melody(10);
}

std::int8_t info_screen() {
    toggle_greeted_name();
    textmode(2);
    // The last line is printed apart from the loop, because a newline after it would move the
    // cursor below the prompt.
    for (std::size_t i = 0; i + 1 < kInfoLines.size(); ++i) printf("\t%s\n", kInfoLines[i]);
    printf("\t%s", kInfoLines.back());
    return read_key();
}

void hello_screen() {
    // The information screen makes the same move, so if it has just taken ANNA, the greeting that
    // follows says BEN.
    toggle_greeted_name();
    draw_message_box(1);
    constexpr std::int16_t kFirstLineY = 80 / 3;
    if (greeted_name[0] == '\0') {
        outtextxy(110, kFirstLineY, "hello POBO KLIMPA hit a key");
    } else {
        outtextxy(110, kFirstLineY, "hello ");
        // The name has no fixed length, so each piece starts where the measured widths of those
        // before it end. Measure only after draw_message_box, which sets the text style.
        const std::int16_t w1 = textwidth("hello ");
        outtextxy(static_cast<std::int16_t>(110 + w1), kFirstLineY, greeted_name.data());
        const std::int16_t w2 = textwidth(greeted_name.data());
        outtextxy(static_cast<std::int16_t>(110 + w1 + w2), kFirstLineY, "  hit a key");
    }
    outtextxy(110, 2 * (80 / 3), " quit with ESC key");
}

bool quit_prompt() {
    draw_message_box(4);
    outtextxy(110, 80 / 3, "Quit Pobo Klimpa ? (y/N)   ");
    // Capitalising the key lets y and Y both quit; a key that gives anything else means no.
    return to_capital(read_key()) == 'Y';
}

void bye_screen() {
    cleardevice();
    setbkcolor(0);
    setcolor(63);
    settextjustify(1, 1);
    settextstyle(0, 0, 15);  // cells of 120 x 120 pixels
    // Justification (1, 1) centres the text on the given point, here the middle of the screen.
    outtextxy(static_cast<std::int16_t>(screen_max_x / 2), static_cast<std::int16_t>(screen_max_y / 2),
              "B Y E");
    sleep(1);
}

}  // namespace pobo
