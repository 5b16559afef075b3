#include "common/keys.h"

#include "common/globals.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

std::int8_t to_capital(std::int8_t key) {
    return (key >= 'a' && key <= 'z') ? static_cast<std::int8_t>(key - 'a' + 'A') : key;
}

namespace {
bool is_letter(std::int8_t key) { return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z'); }
}  // namespace

std::int8_t read_key() {
    const auto key = static_cast<std::int8_t>(getch());
    if (key == kKeyCtrlC) emergency_exit();
    return key;
}

std::int8_t read_key_if(std::int16_t flag) { return flag != 0 ? read_key() : ' '; }

void emergency_exit() {
    setbkcolor(0);
    textmode(2);
    closegraph();
    nosound();
    exit(1);
}

void flush_keys() {
    while (kbhit() != 0) read_key();
}

std::int8_t wait_key() {
    flush_keys();
    return read_key();
}

std::int8_t wait_new_key(std::int8_t last_key) {
    flush_keys();
    const std::int8_t k = is_letter(last_key) ? to_capital(last_key) : last_key;
    std::int8_t c = k;
    while (c == k) {
        c = read_key();
        if (c == kKeyEsc) return kKeyEsc;
        if (c == 0) c = read_key();  // an extended key: its scan code
        c = to_capital(c);
    }
    flush_keys();
    return c;
}

void pause_or_key() {
    flush_keys();
    std::int16_t count = 0;
    while (kbhit() == 0 && count < 100) {
        ++count;
        delay(15);
    }
}

bool key_ends_run(std::int16_t& counter) {
    if (kbhit() != 0 && counter == 0) return true;
    if (counter != 0) --counter;
    return false;
}

void start_graphics() {
    registerbgidriver();
    std::int16_t driver = 0;  // detect the adapter
    std::int16_t mode = 0;
    initgraph(&driver, &mode, "");
    // The period program reprogrammed timer channel 0 here (mode 2, full
    // count of 65536, about 18.2 interrupts a second) so that delay() and
    // the time of day ran at the standard rate. Our machine clock is that
    // timer: it needs no set-up, and every wait already runs at the
    // standard rate.
    max_colour = getmaxcolor();
    nosound();
    cleardevice();
    srand(static_cast<std::uint32_t>(time()) & 0xFFFFu);
    setcolor(63);
    setbkcolor(1);
    screen_max_x = getmaxx();
    screen_max_y = getmaxy();
}

}  // namespace pobo
