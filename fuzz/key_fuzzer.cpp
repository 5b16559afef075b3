// libFuzzer entry: arbitrary key bytes and arrival gaps into the whole
// program from start-up, for a bounded stretch of virtual time.
#include <cstddef>
#include <cstdint>

#include "fuzz/key_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;  // 2048 keys are plenty; keeps each run short
    pobo::run_key_input(data, size);
    return 0;
}
