// The browser host: the page's clock, keys from the page, the screen drawn
// on a canvas and the speaker played through Web Audio. The program runs as
// on the desktop; whenever the machine clock reaches the moment the host
// asked for, the host gives the page its turn (the program's stack is kept
// by ASYNCIFY) until real time has caught up, so no stretch of the program
// holds the page for longer than a frame.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/host.h"
#include "platform/machine.h"

namespace pobo::web {

class WebHost final : public Host {
public:
    // Made before the program starts (its buffers are written once here,
    // not at the first key); begin() starts its clock.
    explicit WebHost(Machine& machine);
    void begin();

    // Host time is the page's clock less the time the page kept the program
    // from running (see wait_until_ns). It stands still between two looks at
    // the page's clock, so that the machine clock after a key wait is
    // exactly the moment the key was handed over (the page logs that moment
    // for its tests).
    std::int64_t now_ns() override { return now_ns_; }
    std::int64_t wait_until_ns(std::int64_t t_ns) override;
    void wait_for_key() override;
    void present(const Screen& screen) override;
    void speaker(std::int64_t at_ns, std::uint16_t divisor, std::int16_t freq_hz) override;

    // The run is over: shows the last screen and silences the speaker.
    void finish();

private:
    void read_clock();
    // Host time has run past the machine clock's t_ns by more than the
    // host lets it: the time is let go (see kMaxBehindNs).
    void let_time_go(std::int64_t t_ns);
    void pump();
    void give_page_turn(std::int64_t wake_ns);
    bool frame_wanted() const;
    void present_if_due();

    Machine& machine_;
    std::int64_t now_ns_ = 0;
    std::int64_t lost_ns_ = 0;  // the page's clock less host time
    std::int64_t last_turn_ns_ = 0;
    std::int64_t worst_behind_ns_ = 0;
    std::int64_t last_present_ns_ = INT64_MIN / 2;
    bool has_frame_ = false;
    std::uint64_t shown_version_ = 0;
    ScreenMode shown_mode_ = ScreenMode::kText;
    // The text screen drawn 640x400, and what the canvas gets.
    std::unique_ptr<std::uint8_t[]> text_pixels_;
    std::unique_ptr<std::uint32_t[]> rgba_;
};

}  // namespace pobo::web
