/*
 * Runs the program's text screen, keystroke queue, speaker and clock, and passes time and sound on
 * to a host. Time moves when advance() adds a cost; once the clock reaches the moment the host
 * last asked for, sync() calls the host, which may add keys to the queue. Services reach all this
 * through one global pointer, so a machine must be made current before machine() is called.
 */
#include "platform/machine.h"

#include <algorithm>
#include <cstring>

#include "platform/font.h"
#include "platform/host.h"

namespace pobo {

const std::array<std::uint32_t, 16> kStandardRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {
Machine* g_current = nullptr;
}

// --- text screen ---------------------------------------------------------

void TextScreen::clear() {
    cells.fill(' ');
    cursor_column = 0;
    cursor_row = 0;
}

void TextScreen::put(std::uint8_t ch) {
    auto scroll = [this] {
        // The source and target rows overlap, so this must be memmove, not memcpy.
        std::memmove(cells.data(), cells.data() + kTextColumns,
                     static_cast<std::size_t>(kTextColumns) * (kTextRows - 1));
        std::fill(cells.end() - kTextColumns, cells.end(), ' ');
        cursor_row = kTextRows - 1;
    };
    switch (ch) {
        case '\n':
            cursor_column = 0;
            if (++cursor_row >= kTextRows) scroll();
            return;
        case '\r':
            cursor_column = 0;
            return;
        case '\t': {
            // Tab stops every 8 columns, written as blanks.
            const int next = (cursor_column / 8 + 1) * 8;
            while (cursor_column < next && cursor_column < kTextColumns) put(' ');
            return;
        }
        default:
            break;
    }
    // Wrapping is put off until the next printable character. Filling column 79 leaves the cursor
    // at 80, so a full bottom row does not scroll yet, and a newline after a full row moves down
    // one row, not two.
    if (cursor_column >= kTextColumns) {
        cursor_column = 0;
        if (++cursor_row >= kTextRows) scroll();
    }
    cells[static_cast<std::size_t>(cursor_row) * kTextColumns + cursor_column] = ch;
    ++cursor_column;
}

std::string TextScreen::row_text(int row) const {
    const auto* start = cells.data() + static_cast<std::size_t>(row) * kTextColumns;
    return std::string(reinterpret_cast<const char*>(start), kTextColumns);
}

void render_text_screen(const TextScreen& text, std::uint8_t* out) {
    constexpr std::uint8_t kInk = 7;  // light grey on black, the text mode's default attribute
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            const Glyph& glyph =
                kFont8x8[text.cells[static_cast<std::size_t>(row) * kTextColumns + column]];
            for (int gy = 0; gy < 16; ++gy) {
                const std::uint8_t bits = glyph[gy / 2];  // doubled in height: 8x16 cells
                // The caller's buffer must hold 640 x 400 bytes, one colour number each.
                std::uint8_t* dst =
                    out + static_cast<std::size_t>(row * 16 + gy) * kTextPixelWidth + column * 8;
                for (int gx = 0; gx < 8; ++gx) dst[gx] = (bits & (0x80 >> gx)) ? kInk : 0;
            }
        }
    }
}

// --- keyboard ------------------------------------------------------------

bool Keyboard::push(Keystroke key) {
    if (keys_.size() >= kCapacity) return false;
    keys_.push_back(key);
    return true;
}

// An extended key takes two calls: with scan 72 the first gives 0 and the second 72. The key
// leaves the queue on the first call, so pending_scan_ holds the second half until it is read.
int Keyboard::pop_byte() {
    if (pending_scan_ >= 0) {
        const int scan = pending_scan_;
        pending_scan_ = -1;
        return scan;
    }
    if (keys_.empty()) return -1;
    const Keystroke key = keys_.front();
    keys_.pop_front();
    if (key.extended) pending_scan_ = key.scan;
    return key.extended ? 0 : key.first;
}

void Keyboard::clear() {
    keys_.clear();
    pending_scan_ = -1;
}

// --- machine -------------------------------------------------------------

Machine::Machine(Host* host) : host_(host) {
    for (std::size_t i = 0; i < screen.palette.size(); ++i)
        screen.palette[i] = static_cast<std::uint8_t>(i);
    screen.text.clear();
}

void Machine::attach(Host* host) {
    host_ = host;
    // Makes the next advance() sync, even if running without a host had set the next sync to
    // INT64_MAX.
    next_sync_ns_ = clock_ns_;
}

void Machine::sync() {
    if (host_ == nullptr) {
        next_sync_ns_ = INT64_MAX;
        return;
    }
    next_sync_ns_ = host_->wait_until_ns(clock_ns_);
    const std::int64_t now = host_->now_ns();
    // The clock only jumps forward: at 100 ms against a host at 160 ms it moves to 160, but
    // against 140 ms it stays.
    if (now - clock_ns_ > kMaxLagNs) clock_ns_ = now;
}

void Machine::wait_for_key() {
    if (keyboard.has_byte()) return;
    if (host_ == nullptr) throw ProgramExit{1};  // nothing can ever arrive
    // Syncing lets the host deliver keys already typed, so only a real wait is counted below.
    sync();
    if (keyboard.has_byte()) return;
    ++key_waits;
    if (speaker.divisor != 0) ++key_waits_sounding;
    host_->wait_for_key();
    // The wait took host time: the machine clock follows.
    clock_ns_ = std::max(clock_ns_, host_->now_ns());
    next_sync_ns_ = clock_ns_;
}

void Machine::set_speaker(std::uint16_t divisor, std::int16_t freq_hz) {
    speaker.divisor = divisor;
    speaker.freq_hz = freq_hz;
    if (host_ != nullptr) host_->speaker(clock_ns_, divisor, freq_hz);
}

Machine& machine() {
    return *g_current;
}
void set_current_machine(Machine* m) {
    g_current = m;
}

MachineScope::MachineScope(Machine& m) : previous_(g_current) {
    g_current = &m;
}
MachineScope::~MachineScope() {
    // Scopes must end in reverse order of creation, or a stale pointer is restored.
    g_current = previous_;
}

}  // namespace pobo
