// The run-time services the program calls under their period names:
// speaker, waits, keyboard, random numbers, text mode and exit. They work
// on the current Machine (machine.h) and go through its clock.
#pragma once

#include <cstdint>

namespace pobo {

void sound(std::int16_t freq_hz);
void nosound();
void delay(std::int16_t delay_ms);
void sleep(std::int16_t seconds);

int getch();  // one byte, 0-255; an extended key gives 0, then its scan code
int kbhit();  // non-zero when a byte is waiting; consumes nothing

std::int16_t rand();  // 0 to 32767
void srand(std::uint32_t seed);
std::int32_t time();  // seconds

// Leaves graphics for the 80x25 text screen (the program only passes 2).
void textmode(std::int16_t mode);
// Formatted text written to the text screen at its cursor.
void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The value as a 16-bit unsigned number in the given radix, lower-case,
// without leading zeros. Gives text.
char* itoa(std::int16_t value, char* text, int radix);

// Ends the program: unwinds to the host with the status (see ProgramExit).
[[noreturn]] void exit(int status);

}  // namespace pobo
