/*
 * Fractional-millisecond timing on the steady clock, the throw that ends a run, and a look at the
 * toy's options.
 */
#include "live/x_session.h"

#include <algorithm>

namespace pobo::live {

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void sleep_ms(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

void fail(const std::string& why) {
    throw Failure{why};
}

// Matches the whole word only: "--window=1" still counts as full screen.
bool full_screen(const std::vector<std::string>& command) {
    return std::find(command.begin(), command.end(), "--window") == command.end();
}

}  // namespace pobo::live
