// One headless run of the whole program, and what it leaves behind: the
// screens, the tone log, the sound.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/script.h"
#include "shell/program.h"

namespace pobo {

struct ReplayOptions {
    // Times are held within 0..kMaxVirtualMs, and every run ends by then.
    std::optional<std::int64_t> until_ms;
    std::vector<std::int64_t> snapshot_ms;  // screens to keep
    ProgramConfig config = ProgramConfig::built_in();
    std::int32_t start_time_s = 0;
};

struct ReplayResult {
    RunEnd how = RunEnd::kWaitingForKey;
    int exit_status = 0;  // when the program exited
    std::int64_t end_ns = 0;
    std::shared_ptr<const Screen> final_screen;
    std::vector<ToneChange> tones;
    std::vector<audio::SpeakerEvent> speaker_events;
    std::vector<Snapshot> snapshots;
    std::uint64_t key_waits = 0;           // waits for a key with none in the buffer
    std::uint64_t key_waits_sounding = 0;  // ... with the speaker still sounding

    // The screen at ms: a snapshot asked for, or the final screen when the
    // run ended before then.
    const Screen& screen_at(std::int64_t ms) const;
    // "ended: ..." as the replay tool prints it.
    std::string end_line() const;
    // The tone log as CSV lines "ms,hz".
    std::string tone_log() const;
};

ReplayResult run_replay(const Script& script, const ReplayOptions& options);

// Output files, written whole or not at all (see write_output_file). False
// on failure, with the reason in error.
bool write_indexed_png(const std::string& path, const Screen& screen);
bool write_indexed_png(const std::string& path, const Screen& screen, std::string& error);
// Any picture of width x height colour numbers, each shown as rgb[number].
bool write_indexed_png(const std::string& path, int width, int height, const std::uint8_t* pixels,
                       const std::array<std::uint32_t, 16>& rgb, std::string& error);
std::string text_screen_utf8(const TextScreen& text);  // 25 lines, each ending in a newline

// Forenames "A,B" for a run, by the one rule for forenames (shell/names.h).
bool parse_forenames(const std::string& text, ProgramConfig& config, std::string& error);

}  // namespace pobo
