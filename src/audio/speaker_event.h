// One change of the PC speaker, stamped with the machine clock.
#pragma once

#include <cstdint>

namespace pobo::audio {

// The timer's input clock: a divisor d gives a tone of kPitClockHz / d Hz.
constexpr std::uint32_t kPitClockHz = 1193181;

// A change of the speaker at machine time at_ns: timer divisor, 0 = silent.
struct SpeakerEvent {
    std::int64_t at_ns = 0;
    std::uint16_t divisor = 0;
};

}  // namespace pobo::audio
