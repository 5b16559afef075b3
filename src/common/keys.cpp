#include "common/keys.h"

#include <array>

#include "common/globals.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

// The cursor keys by the scan codes that follow their 0 byte.
struct CursorKey {
    std::int16_t scan_code = 0;
    CursorStep step{};
};
constexpr std::array<CursorKey, 4> kCursorKeys = {{
    {72, {0, -1}},  // Up
    {80, {0, 1}},   // Down
    {75, {-1, 0}},  // Left
    {77, {1, 0}},   // Right
}};

}  // namespace

bool wait_extended_key(std::int16_t& game_key) {
    while (game_key != 0) {
        if (game_key == kKeyEnter || game_key == kKeyEsc) return false;
        game_key = read_key();  // sign-extended
    }
    return true;
}

CursorStep cursor_step(std::int16_t scan_code) {
    for (const CursorKey& key : kCursorKeys) {
        if (key.scan_code == scan_code) return key.step;
    }
    return {0, 0};
}

std::int8_t to_capital(std::int8_t key) {
    return (key >= 'a' && key <= 'z') ? static_cast<std::int8_t>(key - 'a' + 'A') : key;
}

namespace {
bool is_letter(std::int8_t key) {
    return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
}
}  // namespace

std::int8_t read_key() {
    const auto key = static_cast<std::int8_t>(getch());
    if (key == kKeyCtrlC) emergency_exit();
    return key;
}

std::int8_t read_key_if(std::int16_t flag) {
    return flag != 0 ? read_key() : ' ';
}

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
