// The one machine the program runs on: framebuffer, palette, graphics
// state, text screen, keyboard buffer, speaker and clock. The graphics and
// run-time services work on the current machine; tests make a fresh one for
// every case, hosts make one per run.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/graphics.h"
#include "platform/non_copyable.h"

namespace pobo {

class Host;

// The standard EGA/VGA colours, as 0xRRGGBB, indexed by colour number.
extern const std::array<std::uint32_t, 16> kStandardRgb;

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

struct TextScreen {
    std::array<std::uint8_t, kTextColumns * kTextRows> cells{};  // characters
    int cursor_column = 0;
    int cursor_row = 0;

    void clear();
    void put(std::uint8_t ch);            // handles tab, newline, carriage return, scrolling
    std::string row_text(int row) const;  // the row's characters, trailing blanks kept
};

enum class ScreenMode { kGraphics, kText };

// What a host shows: the framebuffer through the live palette, or the text
// screen. `version` changes whenever anything visible may have changed.
struct Screen {
    ScreenMode mode = ScreenMode::kText;
    std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels{};  // colour numbers 0-15
    std::array<std::uint8_t, 16> palette{};  // standard colour shown by each colour number
    TextScreen text;
    std::uint64_t version = 0;

    std::uint8_t& at(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * kScreenWidth + x];
    }
    std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * kScreenWidth + x];
    }
    std::uint32_t rgb(std::uint8_t colour_number) const {
        return kStandardRgb[palette[colour_number & 15]];
    }
};

// The text screen drawn as pixels: 640x400, the 8x8 font doubled in height,
// light grey (7) on black (0).
constexpr int kTextPixelWidth = 640;
constexpr int kTextPixelHeight = 400;
void render_text_screen(const TextScreen& text, std::uint8_t* out_640x400);

// The drawing state the graphics services keep, each part as the call that
// sets it takes it.
struct FillSettings {  // setfillstyle
    std::int16_t pattern = 1;
    std::int16_t colour = 15;
};

struct LineSettings {  // setlinestyle
    std::int16_t style = 0;
    std::uint16_t pattern = 0xFFFF;  // the dots drawn (see setlinestyle)
    std::int16_t thickness = 1;
};

struct TextSettings {  // settextstyle
    std::int16_t font = 0;
    std::int16_t direction = 0;
    std::int16_t size = 1;
};

struct Justification {  // settextjustify
    std::int16_t horizontal = 0;
    std::int16_t vertical = 2;
};

struct GraphicsState {
    std::int16_t colour = 15;
    std::int16_t background = 0;
    FillSettings fill;
    LineSettings line;
    TextSettings text;
    Justification justify;
    std::int16_t x = 0;  // current position
    std::int16_t y = 0;
};

// One keystroke in the keyboard buffer: one byte, or two (0 and a scan
// code) for a key without a character.
struct Keystroke {
    std::uint8_t first = 0;
    std::uint8_t scan = 0;
    bool extended = false;
};

class Keyboard {
public:
    static constexpr std::size_t kCapacity = 15;  // keystrokes, as the PC's buffer held

    bool push(Keystroke key);  // false when the buffer is full and the key is dropped
    bool has_byte() const { return pending_scan_ >= 0 || !keys_.empty(); }
    int pop_byte();  // -1 when empty
    std::size_t keystrokes() const { return keys_.size(); }
    void clear();

private:
    std::deque<Keystroke> keys_;
    int pending_scan_ = -1;  // second byte of an extended key already half read
};

struct Speaker {
    std::uint16_t divisor = 0;  // 0: silent
    std::int16_t freq_hz = 0;   // the request that set the divisor
};

// The exception by which exit() unwinds to the host.
struct ProgramExit {
    int status = 1;
};

class Machine {
public:
    explicit Machine(Host* host = nullptr);

    void attach(Host* host);
    Host* host() const { return host_; }

    // The machine clock, in nanoseconds since the machine started.
    std::int64_t clock_ns() const { return clock_ns_; }
    // Moves the clock on by a period cost or a wait; hands over to the host
    // whenever the clock passes the next moment the host asked for.
    void advance(std::int64_t ns) {
        clock_ns_ += ns;
        if (clock_ns_ >= next_sync_ns_) sync();
    }
    // Lets the host catch up with the clock now (sleep, pump keys, present).
    // A live host may have fallen far behind (a blocked window, a slow
    // machine): a clock more than kMaxLagNs behind the host's jumps to it,
    // so that speaker events are not late.
    void sync();
    static constexpr std::int64_t kMaxLagNs = 50'000'000;
    // A live host asks to be called again at least this often (machine
    // time): keys typed during a busy stretch are taken within 2 ms, and a
    // program polling the keyboard sleeps in 2 ms steps instead of spinning.
    static constexpr std::int64_t kSyncStepNs = 2'000'000;
    // Blocks until a key byte is waiting; the clock follows the host's.
    void wait_for_key();
    // Tells the host that the screen may look different now.
    void touch() { ++screen.version; }

    void set_speaker(std::uint16_t divisor, std::int16_t freq_hz);

    // The waits for a key with none in the buffer, and those of them that
    // found the speaker sounding: a soak run checks that the toy always
    // waits for the child in silence.
    std::uint64_t key_waits = 0;
    std::uint64_t key_waits_sounding = 0;
    // Every kbhit, counted before its cost is charged, so that a host
    // watching the clock can tell the keyboard tests apart (the pacing
    // tests time the loops that a key test ends).
    std::uint64_t keyboard_tests = 0;

    Screen screen;
    GraphicsState gfx;
    bool graphics_on = false;        // initgraph has succeeded and closegraph not run
    bool graphics_available = true;  // a host without a display sets this false
    Keyboard keyboard;
    Speaker speaker;
    std::uint32_t rand_seed = 1;
    std::int32_t start_time_s = 0;  // what time() gives at clock 0

private:
    Host* host_ = nullptr;
    std::int64_t clock_ns_ = 0;
    std::int64_t next_sync_ns_ = 0;
};

// The machine the services work on. Exactly one is current at a time.
Machine& machine();
void set_current_machine(Machine* m);

// Makes a machine current for a scope and restores the previous one after.
class MachineScope : private NonCopyable {
public:
    explicit MachineScope(Machine& m);
    ~MachineScope();

private:
    Machine* previous_ = nullptr;
};

}  // namespace pobo
