// The boundary between the machine and a way of running it (SDL2 window,
// headless replay, browser). Kept to a handful of functions; everything
// BGI-like lives above it, once.
#pragma once

#include <cstdint>

namespace pobo {

struct Screen;

class Host {
public:
    virtual ~Host() = default;

    // The host's clock, on the machine's time scale (ns).
    virtual std::int64_t now_ns() = 0;
    // The machine clock has reached t: sleep until then if the host is
    // behind, pump keys into the machine's keyboard, present frames. Gives
    // the next machine time at which the host wants to be called again.
    virtual std::int64_t wait_until_ns(std::int64_t t_ns) = 0;
    // Blocks until the machine's keyboard holds a byte.
    virtual void wait_for_key() = 0;
    // Shows the screen (framebuffer through the palette, or the text screen).
    virtual void present(const Screen& screen) = 0;
    // The speaker changed at machine time at_ns: timer divisor, 0 for silent;
    // freq_hz is the request that set it (for logs).
    virtual void speaker(std::int64_t at_ns, std::uint16_t divisor, std::int16_t freq_hz) = 0;
};

}  // namespace pobo
