// Shared test rig: the real program, or single procedures, on a fresh
// machine with the headless host, fed by a key script.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/draw_helpers.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/replay.h"
#include "platform/graphics.h"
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
        reset_program_globals(config.forename_1, config.forename_2);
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

// A picture as the key map runs it: after the large key character, with
// solid 1-pixel lines.
inline std::function<void()> after_big_key(std::int8_t key, void (*picture)()) {
    return [key, picture] {
        show_big_key(319, 239, key);
        setlinestyle(0, 0, 1);
        picture();
    };
}

// True when the pixel shows as the background does: colour 0, or the
// background's own number, with which pictures paint things out.
inline bool shows_background(const Rig& rig, int x, int y) {
    const Screen& s = rig.machine.screen;
    return s.rgb(s.at(x, y)) == s.rgb(0);
}

// The smallest box around every pixel not of colour 0; max_x is -1 on a
// blank screen.
struct Bounds {
    int min_x = kScreenWidth;
    int min_y = kScreenHeight;
    int max_x = -1;
    int max_y = -1;
};
inline Bounds drawn_bounds(const Rig& rig) {
    Bounds b;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (rig.pixel(x, y) == 0) continue;
            b.min_x = std::min(b.min_x, x);
            b.max_x = std::max(b.max_x, x);
            b.min_y = std::min(b.min_y, y);
            b.max_y = std::max(b.max_y, y);
        }
    }
    return b;
}

// A pixel inside one part of a picture built key by key, and how many keys
// are read before that part is drawn.
struct PartProbe {
    const char* part;
    int x, y;
    int colour;
    int keys_before;
};
// After `keys` keys, each part drawn by then shows its colour and each
// part still to come does not.
inline void expect_parts_built(const Rig& rig, const std::vector<PartProbe>& probes, int keys) {
    for (const PartProbe& p : probes) {
        if (p.keys_before <= keys) {
            EXPECT_EQ(rig.pixel(p.x, p.y), p.colour) << p.part;
        } else {
            EXPECT_NE(rig.pixel(p.x, p.y), p.colour) << p.part << " not yet";
        }
    }
}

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

// How many times a frequency starts in a tone log, of tones or of the
// host's changes.
inline int tone_hz(const Tone& t) {
    return t.hz;
}
inline int tone_hz(const ToneChange& t) {
    return t.freq_hz;
}
template <typename ToneLog>
int onsets(const ToneLog& tones, int hz) {
    int n = 0;
    for (const auto& t : tones) n += tone_hz(t) == hz ? 1 : 0;
    return n;
}

// Each key of `keys` (space separated) typed when the code next waits
// with an empty buffer.
inline std::string keys_at_idle(const std::string& keys) {
    std::string script;
    std::size_t start = 0;
    while (start < keys.size()) {
        std::size_t end = keys.find(' ', start);
        if (end == std::string::npos) end = keys.size();
        if (end > start) script += "idle\nkey " + keys.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return script;
}

inline std::string repeated(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key + " ";
    return keys;
}

// Draws text centred on (x, y) at a size on a blank machine; gives the
// pixels it sets.
inline std::vector<std::pair<int, int>> text_pixels(std::int16_t x, std::int16_t y,
                                                    std::int16_t size, const char* text) {
    Machine m;
    MachineScope scope(m);
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    initgraph(&driver, &mode, "");
    setcolor(15);
    settextjustify(1, 1);
    settextstyle(0, 0, size);
    outtextxy(x, y, text);
    std::vector<std::pair<int, int>> set;
    for (int py = 0; py < kScreenHeight; ++py) {
        for (int px = 0; px < kScreenWidth; ++px) {
            if (m.screen.at(px, py) != 0) set.emplace_back(px, py);
        }
    }
    return set;
}

}  // namespace pobo::test
