// What the web host asks of the page around it. These functions are written
// in JavaScript (page_library.js) and linked into the module; the two that
// wait hand the browser its event loop back through ASYNCIFY and resume the
// program afterwards.
#pragma once

#include <cstdint>

extern "C" {

// The page's clock (performance.now), in ms since the program started.
double pobo_page_now_ms();
// Gives the page its turn for about ms (0: one turn of its event loop, so it
// can paint and take input), then resumes the program.
void pobo_page_sleep(double ms);
// Gives the page its turn until a key has arrived.
void pobo_page_wait_for_key();
// The next key the page has taken, or -1: the first byte, the scan code
// << 8, and 1 << 16 for a key without a character (0 then the scan code).
// now_ms is the host time at which the machine receives it.
int pobo_page_take_key(double now_ms);
// Shows width x height pixels, 4 bytes each (R, G, B, 255). hash is the
// frame's FNV-1a hash when the page logs its frames, else 0.
void pobo_page_show(const std::uint32_t* rgba, int width, int height, std::uint32_t hash);
// Whether the page logs its frames (tests): the host then hashes each one.
int pobo_page_logs_frames();
// The speaker changes at machine time at_ms, which is page_ms on the page's
// clock: timer divisor, 0 for silent; freq_hz is the request that set it.
void pobo_page_speaker(double at_ms, double page_ms, int divisor, int freq_hz);
// What time() gives at the start, in seconds: the page's wall clock, or the
// value fixed in the page's address (tests).
std::int32_t pobo_page_start_time_s();
// The page's clock has run this far ahead of the machine clock, the most so
// far (the host then lets the time go, see WebHost::wait_until_ns).
void pobo_page_behind(double behind_ms);
// Whether the program now waits for a key with none in the buffer.
void pobo_page_waiting_for_key(int waiting);
// The program has ended with this exit status.
void pobo_page_ended(int status);

}  // extern "C"
