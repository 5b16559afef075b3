// Shared test rig: the real program, or single procedures, on a fresh
// machine with the headless host, fed by a key script.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/replay.h"
#include "platform/machine.h"
#include "shell/program.h"

namespace pobo::test {

constexpr std::int64_t kMs = 1'000'000;

inline ProgramConfig names(const std::string& first, const std::string& second) {
    return ProgramConfig{first, second};
}

// Runs the whole program from start-up.
inline ReplayResult replay(const std::string& script_text, ReplayOptions options = {}) {
    if (options.config.forename_1.empty() && options.config.forename_2.empty()) {
        options.config = names("", "");  // tests never depend on the build's names
    }
    return run_replay(parse_script(script_text), options);
}

// A machine in graphics mode, with the program's globals as after start-up,
// on which single procedures run. Keys come from the script.
class Rig {
public:
    explicit Rig(const std::string& script_text = "", ProgramConfig config = names("", ""),
                 std::optional<std::int64_t> until_ns = std::nullopt)
        : host_(machine, parse_script(script_text), until_ns, {}), scope_(machine) {
        machine.attach(&host_);
        reset_program_globals(config);
        start_graphics();
        build_note_table();
    }

    // Runs fn; gives how it ended: normally (nullopt) or by the host ending
    // the run. A program exit is reported through exit_status.
    std::optional<RunEnd> run(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const RunEnded& e) {
            return e.how;
        } catch (const ProgramExit& e) {
            exit_status = e.status;
            return RunEnd::kExit;
        }
        return std::nullopt;
    }

    std::int64_t now_ms() const { return machine.clock_ns() / kMs; }
    const HeadlessHost& host() const { return host_; }
    std::uint8_t pixel(int x, int y) const { return machine.screen.at(x, y); }

    Machine machine;
    int exit_status = 0;

private:
    HeadlessHost host_;
    MachineScope scope_;
};

// Tones as (ms, Hz) pairs relative to a start time, rounded to whole ms.
struct Tone {
    std::int64_t ms;
    int hz;
    bool operator==(const Tone& o) const { return ms == o.ms && hz == o.hz; }
};
inline std::ostream& operator<<(std::ostream& os, const Tone& t) {
    return os << "{" << t.ms << " ms, " << t.hz << " Hz}";
}
inline std::vector<Tone> tones_since(const std::vector<ToneChange>& changes, std::int64_t from_ns) {
    std::vector<Tone> out;
    for (const ToneChange& c : changes) {
        if (c.at_ns >= from_ns) out.push_back({(c.at_ns - from_ns + kMs / 2) / kMs, c.freq_hz});
    }
    return out;
}

}  // namespace pobo::test
