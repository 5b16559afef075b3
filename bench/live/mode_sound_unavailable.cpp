// The sound run where the benchmark was built without libpulse-simple
// (CMake picks this file instead of mode_sound.cpp).
#include "live/modes.h"

namespace pobo::live {

void sound_run(Display*, ScreenGrab&, const std::vector<std::string>&, const std::string&,
               const std::string&, int, int) {
    fail("built without libpulse-simple (libpulse-dev): no --sound");
}

}  // namespace pobo::live
