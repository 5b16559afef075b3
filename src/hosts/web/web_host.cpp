#include "hosts/web/web_host.h"

#include <algorithm>
#include <cmath>

#include "hosts/web/page.h"

namespace pobo::web {

namespace {

// While the program runs flat out (the machine clock behind real time), the
// page still gets a turn this often, well inside one frame, so that it
// paints and takes keys.
constexpr std::int64_t kTurnEveryNs = 8'000'000;
// The page's timers count whole milliseconds: a wait shorter than this is
// left to the next one.
constexpr std::int64_t kSleepSlackNs = 1'000'000;
// When the page has kept the program from running for longer than this (a
// hidden tab, a slow computer, a pause of the browser's own), the host lets
// the time go: host time falls back to the machine clock, and the program
// goes on where it was, at its own pace, instead of the machine clock
// leaping ahead (Machine::sync would leap at 50 ms). Well inside the lead
// with which the page schedules sound (page_library.js), so that no speaker
// change comes too late for it.
constexpr std::int64_t kMaxBehindNs = 25'000'000;
// Frames are drawn at most this often: 60 Hz, the common display rate. The
// program's pictures move by the machine clock, not by frames, so a faster
// display would show nothing more, and on a slower one the browser shows
// the latest frame drawn.
constexpr std::int64_t kFramePeriodNs = 16'666'667;

constexpr double kNsPerMs = 1e6;

// FNV-1a over the frame's 32-bit words (the tests hash pobo-replay's screens
// the same way, web/test/png.js). Computed here rather than in the page's
// JavaScript, which took 10-40 ms a frame before the browser had optimised it.
std::uint32_t frame_hash(const std::uint32_t* words, std::size_t count) {
    constexpr std::uint32_t kOffsetBasis = 0x811c9dc5u;
    constexpr std::uint32_t kPrime = 0x01000193u;
    std::uint32_t hash = kOffsetBasis;
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ words[i]) * kPrime;
    return hash;
}

}  // namespace

WebHost::WebHost(Machine& machine)
    : machine_(machine),
      text_pixels_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(kTextPixelWidth) *
                                                    kTextPixelHeight)),
      rgba_(std::make_unique<std::uint32_t[]>(static_cast<std::size_t>(kScreenWidth) *
                                              kScreenHeight)) {}

void WebHost::begin() {
    read_clock();
    last_turn_ns_ = now_ns_;
}

void WebHost::read_clock() {
    const auto page_ns = static_cast<std::int64_t>(std::llround(pobo_page_now_ms() * kNsPerMs));
    now_ns_ = std::max(now_ns_, page_ns - lost_ns_);
}

// --- time ------------------------------------------------------------------

std::int64_t WebHost::wait_until_ns(std::int64_t t_ns) {
    read_clock();
    let_time_go(t_ns);
    if (now_ns_ - last_turn_ns_ >= kTurnEveryNs) {
        give_page_turn(now_ns_);
        let_time_go(t_ns);
    }
    pump();
    present_if_due();
    while (t_ns - now_ns_ >= kSleepSlackNs) {
        std::int64_t wake_ns = t_ns;
        if (frame_wanted()) wake_ns = std::min(wake_ns, last_present_ns_ + kFramePeriodNs);
        give_page_turn(wake_ns);
        // The page's turn itself may have run long (a timer fired late, the
        // browser paused): checked here too, so that host time never ends a
        // wait more than kMaxBehindNs past the machine clock, and the machine
        // clock never leaps (Machine::sync leaps at 50 ms). The machine times
        // of the program's sounds and screens then depend on nothing but the
        // program and the moments its keys arrive.
        let_time_go(t_ns);
        pump();
        present_if_due();
    }
    return t_ns + Machine::kSyncStepNs;
}

void WebHost::let_time_go(std::int64_t t_ns) {
    const std::int64_t behind_ns = now_ns_ - t_ns;
    if (behind_ns > worst_behind_ns_) {
        worst_behind_ns_ = behind_ns;
        pobo_page_behind(static_cast<double>(behind_ns) / kNsPerMs);
    }
    if (behind_ns > kMaxBehindNs) {
        // Every moment the host keeps moves back with its clock.
        lost_ns_ += behind_ns;
        now_ns_ = t_ns;
        last_turn_ns_ -= behind_ns;
        last_present_ns_ -= behind_ns;
    }
}

void WebHost::give_page_turn(std::int64_t wake_ns) {
    const double ms = static_cast<double>(std::max<std::int64_t>(0, wake_ns - now_ns_)) / kNsPerMs;
    pobo_page_sleep(std::floor(ms));
    read_clock();
    last_turn_ns_ = now_ns_;
}

void WebHost::wait_for_key() {
    read_clock();
    pump();
    if (machine_.keyboard.has_byte()) return;
    // Always show the screen before waiting: it may not change for a while.
    if (frame_wanted()) present(machine_.screen);
    pobo_page_waiting_for_key(1);
    while (!machine_.keyboard.has_byte()) {
        pobo_page_wait_for_key();
        // The key is handed over at the moment just read, and the machine
        // clock moves on to that same moment.
        read_clock();
        pump();
    }
    pobo_page_waiting_for_key(0);
    last_turn_ns_ = now_ns_;
}

void WebHost::pump() {
    const double now_ms = static_cast<double>(now_ns_) / kNsPerMs;
    for (int packed = pobo_page_take_key(now_ms); packed >= 0;
         packed = pobo_page_take_key(now_ms)) {
        Keystroke key{};
        key.first = static_cast<std::uint8_t>(packed & 0xFF);
        key.scan = static_cast<std::uint8_t>((packed >> 8) & 0xFF);
        key.extended = (packed >> 16) != 0;
        machine_.keyboard.push(key);  // dropped when the buffer is full, as on the PC
    }
}

// --- screen ----------------------------------------------------------------

bool WebHost::frame_wanted() const {
    return !has_frame_ || shown_version_ != machine_.screen.version ||
           shown_mode_ != machine_.screen.mode;
}

void WebHost::present_if_due() {
    if (frame_wanted() && now_ns_ + kSleepSlackNs >= last_present_ns_ + kFramePeriodNs) {
        present(machine_.screen);
    }
}

void WebHost::present(const Screen& screen) {
    const bool text = screen.mode == ScreenMode::kText;
    const int height = text ? kTextPixelHeight : kScreenHeight;
    const std::uint8_t* source = screen.pixels.data();
    std::uint32_t colours[16] = {};
    for (int i = 0; i < 16; ++i) {
        // The text screen keeps the standard colours: light grey on black.
        const std::uint32_t rgb = text ? kStandardRgb[i] : screen.rgb(static_cast<std::uint8_t>(i));
        // Canvas pixels are bytes R, G, B, A: little-endian words A B G R.
        colours[i] = 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
    if (text) {
        render_text_screen(screen.text, text_pixels_.get());
        source = text_pixels_.get();
    }
    const std::size_t count = static_cast<std::size_t>(kScreenWidth) * height;
    std::uint32_t* out = rgba_.get();
    for (std::size_t i = 0; i < count; ++i) out[i] = colours[source[i] & 15];
    const std::uint32_t hash = pobo_page_logs_frames() != 0 ? frame_hash(out, count) : 0;
    pobo_page_show(out, kScreenWidth, height, hash);

    has_frame_ = true;
    shown_version_ = screen.version;
    shown_mode_ = screen.mode;
    last_present_ns_ = now_ns_;
}

// --- sound -----------------------------------------------------------------

void WebHost::speaker(std::int64_t at_ns, std::uint16_t divisor, std::int16_t freq_hz) {
    pobo_page_speaker(static_cast<double>(at_ns) / kNsPerMs,
                      static_cast<double>(at_ns + lost_ns_) / kNsPerMs, divisor, freq_hz);
}

void WebHost::finish() {
    read_clock();
    if (frame_wanted()) present(machine_.screen);
}

}  // namespace pobo::web
