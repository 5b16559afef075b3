// The desktop host's clock: the program's time held at the start, going on
// from where it stood or from where the sound device tied it, never
// backwards. Real time passes between the steps; each check is bounded by
// the real time measured around it, never by how fast anything ran.
#include "hosts/sdl/host_clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace pobo::sdl {
namespace {

constexpr std::int64_t kHeadStartNs = 46'000'000;

void let_real_time_pass() {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
}

TEST(HostClock, StandsStillAtTheHeadStartUntilItGoesOn) {
    HostClock clock;
    clock.start_held_at(kHeadStartNs);
    EXPECT_EQ(clock.now_ns(), kHeadStartNs);
    let_real_time_pass();
    EXPECT_EQ(clock.now_ns(), kHeadStartNs);
    EXPECT_GE(clock.held_ns(), 3'000'000);
}

TEST(HostClock, GoesOnFromWhereItStood) {
    HostClock clock;
    clock.start_held_at(kHeadStartNs);
    let_real_time_pass();
    const std::int64_t before_ns = clock.real_ns();
    clock.go_on();
    const std::int64_t now_ns = clock.now_ns();
    const std::int64_t after_ns = clock.real_ns();
    // The time held is not made up: the clock goes on from 46 ms.
    EXPECT_GE(now_ns, kHeadStartNs);
    EXPECT_LE(now_ns - kHeadStartNs, after_ns - before_ns);
    let_real_time_pass();
    EXPECT_GE(clock.now_ns() - now_ns, 3'000'000);
}

TEST(HostClock, GoesOnFromWhereTheDeviceTiedIt) {
    HostClock clock;
    clock.now_ns();
    clock.hold();
    let_real_time_pass();
    // The sound device's first callback tied host time to its first
    // change's stamp, 20 ms ahead of real time (where it stood held, the
    // clock would go on from about 0).
    clock.set_correction_ns(20'000'000);
    const std::int64_t before_ns = clock.real_ns();
    clock.go_on_with_device();
    const std::int64_t now_ns = clock.now_ns();
    const std::int64_t after_ns = clock.real_ns();
    EXPECT_GE(now_ns, before_ns + 20'000'000);
    EXPECT_LE(now_ns, after_ns + 20'000'000);
}

TEST(HostClock, NeverRunsBackwards) {
    HostClock clock;
    clock.start_held_at(kHeadStartNs);
    clock.go_on();
    const std::int64_t now_ns = clock.now_ns();
    // A device stepping host time back (an hour): the clock waits there
    // instead.
    clock.set_correction_ns(clock.correction_ns() - 3'600'000'000'000);
    EXPECT_EQ(clock.now_ns(), now_ns);
}

}  // namespace
}  // namespace pobo::sdl
