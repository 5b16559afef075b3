// Piano: every key sounds a tone of 5 Hz per unit of its code, 8 ms + 1 per
// unit long, and the screen takes a fresh colour with every tone.
#include <cstdint>

#include "activities/activities.h"
#include "common/colours.h"
#include "common/globals.h"
#include "common/keys.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

void piano_activity() {
    cleardevice();  // wipes the large key letter
    setbkcolor(random_back_colour());

    std::int8_t note = 'A';  // so that entering plays a first tone at once
    while (note != kKeyEsc && note != kKeyEnter) {
        setbkcolor(random_back_colour());
        setcolor(random_colour());
        settextjustify(1, 1);
        settextstyle(0, 0, 7);
        // Drawn over the previous word in the same place: only its colour changes.
        outtextxy(static_cast<std::int16_t>(screen_max_x / 2),
                  static_cast<std::int16_t>(screen_max_y / 2), "Piano");

        if (note < 0) note = 'A';  // the upper half of the code page plays as A

        const auto freq_hz = static_cast<std::int16_t>(note * 5);
        const auto length_ms = static_cast<std::int16_t>(note * 8 + 1);
        // Codes 1 and 2 ask for 18 Hz or less: silence. Code 3 never gets
        // here: read_key ends the toy on it (Ctrl-C).
        sound(freq_hz);
        delay(length_ms);
        nosound();

        note = wait_new_key(note);
    }
}

}  // namespace pobo
