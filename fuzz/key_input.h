// Turns arbitrary bytes into key arrivals for the whole program, for the
// fuzzer and for replaying its corpus in the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hosts/headless/replay.h"

namespace pobo {

// Each pair of bytes is a gap (in steps of 20 ms of virtual time) and a
// key: bytes below 128 as they are (Ctrl-C, which ends the run at once,
// becomes 'c'), bytes from 128 up as the keys without a character.
Script script_from_bytes(const std::uint8_t* data, std::size_t size);

// Runs the program on those keys for a bounded stretch of virtual time.
// Gives the result; aborts (a finding) when the program misbehaves: the
// speaker sounding while it waits for a key.
ReplayResult run_key_input(const std::uint8_t* data, std::size_t size);

}  // namespace pobo
