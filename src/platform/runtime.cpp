#include "platform/runtime.h"

#include <cstdarg>
#include <cstdio>

#include "platform/machine.h"
#include "platform/period_costs.h"

namespace pobo {

namespace {
// The timer's input clock: 1193181 Hz on every PC.
constexpr std::int32_t kPitClockHz = 1193181;
// Requests at or below this frequency would need a divisor above 65535;
// the speaker keeps what it was doing.
constexpr std::int16_t kLowestToneHz = 18;
constexpr std::int64_t kNsPerMs = 1'000'000;
}  // namespace

void sound(std::int16_t freq_hz) {
    if (freq_hz <= kLowestToneHz) return;
    const auto divisor = static_cast<std::uint16_t>(kPitClockHz / freq_hz);
    machine().set_speaker(divisor, freq_hz);
}

void nosound() { machine().set_speaker(0, 0); }

void delay(std::int16_t delay_ms) {
    // The period run-time takes the count as unsigned.
    const auto ms = static_cast<std::uint16_t>(delay_ms);
    Machine& m = machine();
    m.advance(static_cast<std::int64_t>(ms) * kNsPerMs);
    m.sync();
}

void sleep(std::int16_t seconds) {
    const auto s = static_cast<std::uint16_t>(seconds);
    Machine& m = machine();
    m.advance(static_cast<std::int64_t>(s) * 1000 * kNsPerMs);
    m.sync();
}

int getch() {
    Machine& m = machine();
    m.wait_for_key();
    return m.keyboard.pop_byte();
}

int kbhit() {
    Machine& m = machine();
    ++m.keyboard_tests;
    m.advance(cost::kKbhitNs);
    return m.keyboard.has_byte() ? 1 : 0;
}

std::int16_t rand() {
    Machine& m = machine();
    m.rand_seed = m.rand_seed * 22695477u + 1u;
    m.advance(cost::kRandNs);
    return static_cast<std::int16_t>((m.rand_seed >> 16) & 0x7FFF);
}

void srand(std::uint32_t seed) { machine().rand_seed = seed; }

std::int32_t time() {
    const Machine& m = machine();
    // A 32-bit count of seconds, as the period clock kept: past its largest
    // value it wraps round (worked in unsigned numbers, which wrap without
    // overflow) instead of overflowing.
    const std::uint32_t seconds = static_cast<std::uint32_t>(m.start_time_s) +
                                  static_cast<std::uint32_t>(m.clock_ns() / (1000 * kNsPerMs));
    return static_cast<std::int32_t>(seconds);
}

void textmode(std::int16_t /*mode*/) {
    Machine& m = machine();
    m.screen.mode = ScreenMode::kText;
    m.screen.text.clear();
    m.touch();
}

void printf(const char* format, ...) {
    char buffer[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Machine& m = machine();
    for (const char* p = buffer; *p != '\0'; ++p) m.screen.text.put(static_cast<std::uint8_t>(*p));
    m.touch();
}

char* itoa(std::int16_t value, char* text, int radix) {
    if (radix < 2 || radix > 36) radix = 10;
    auto v = static_cast<std::uint16_t>(value);
    char digits[17] = {};
    int n = 0;
    do {
        const int d = v % radix;
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        v = static_cast<std::uint16_t>(v / radix);
    } while (v != 0);
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = '\0';
    return text;
}

void exit(int status) { throw ProgramExit{status}; }

}  // namespace pobo
