// The headless host: a virtual clock, keys from a script, and a record of
// what the program showed and played. A run of minutes takes milliseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "audio/speaker_synth.h"
#include "hosts/headless/script.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace pobo {

// How a headless run ended.
enum class RunEnd { kExit, kWaitingForKey, kTimeLimit };

// Thrown by the host to end a run that has nothing more to do.
struct RunEnded {
    RunEnd how = RunEnd::kWaitingForKey;
    std::int64_t at_ns = 0;
};

// One line of the tone log: the speaker's state from at_ns (0 Hz: silent).
struct ToneChange {
    std::int64_t at_ns = 0;
    std::int16_t freq_hz = 0;
    std::uint16_t divisor = 0;
};

// The screen as it was at some moment.
struct Snapshot {
    std::int64_t at_ns = 0;
    std::shared_ptr<const Screen> screen;
};

class HeadlessHost : public Host {
public:
    // The script clock and the run's end are held at most here (146 years),
    // far from overflow: a script step adds at most kMaxVirtualMs.
    static constexpr std::int64_t kClockLimitNs = INT64_MAX / 2;

    // until_ns: the run ends there at the latest. snapshot_ns: moments to keep.
    HeadlessHost(Machine& machine, Script script, std::optional<std::int64_t> until_ns,
                 std::vector<std::int64_t> snapshot_ns);

    // Keep the speaker's events and tone log (on by default; a day-long
    // soak run turns it off so its memory stays flat).
    void set_recording(bool on) { recording_ = on; }
    // The run ends by t_ns whatever the script or until_ns say.
    void set_latest_ns(std::int64_t t_ns);

    std::int64_t now_ns() override { return now_ns_; }
    std::int64_t wait_until_ns(std::int64_t t_ns) override;
    void wait_for_key() override;
    void present(const Screen&) override {}
    void speaker(std::int64_t at_ns, std::uint16_t divisor, std::int16_t freq_hz) override;

    const std::vector<ToneChange>& tones() const { return tones_; }
    const std::vector<audio::SpeakerEvent>& speaker_events() const { return events_; }
    const std::vector<Snapshot>& snapshots() const { return snapshots_; }

private:
    struct Arrival {
        std::int64_t at_ns;
        Keystroke key;
    };
    void run_script_to_idle();
    void update_default_until();
    void move_to(std::int64_t t_ns);  // takes snapshots and delivers keys due
    std::int64_t next_wanted_ns() const;

    Machine& machine_;
    Script script_;
    std::size_t cursor_ = 0;
    std::int64_t script_clock_ns_ = 0;
    std::deque<Arrival> arrivals_;
    std::int64_t until_ns_ = kClockLimitNs;
    bool until_given_ = false;
    std::int64_t latest_ns_ = kClockLimitNs;
    std::vector<std::int64_t> snapshot_due_ns_;  // sorted, not yet taken
    std::size_t next_snapshot_ = 0;
    std::vector<Snapshot> snapshots_;
    std::int64_t now_ns_ = 0;
    bool recording_ = true;
    std::vector<ToneChange> tones_;
    std::vector<audio::SpeakerEvent> events_;
};

}  // namespace pobo
