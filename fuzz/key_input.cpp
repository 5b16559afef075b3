#include "fuzz/key_input.h"

#include <cstdlib>

namespace pobo {

namespace {
// Keys without a character: cursor keys, Home/End, PgUp/PgDn, Insert,
// Delete, F1-F10 and a few Alt+letters.
constexpr std::uint8_t kScanCodes[] = {72, 80, 75, 77, 71, 79, 73, 81, 82, 83, 59, 60, 61,
                                       62, 63, 64, 65, 66, 67, 68, 16, 30, 44, 50};
constexpr std::int64_t kGapStepMs = 20;
}  // namespace

Script script_from_bytes(const std::uint8_t* data, std::size_t size) {
    Script script;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        ScriptStep wait;
        wait.kind = ScriptStep::Kind::kWait;
        wait.ms = data[i] * kGapStepMs;
        script.steps.push_back(wait);
        const std::uint8_t b = data[i + 1];
        Keystroke key;
        if (b >= 128) {
            key = Keystroke{0, kScanCodes[(b - 128) % std::size(kScanCodes)], true};
        } else {
            key = Keystroke{b == 3 ? std::uint8_t{'c'} : b, 0, false};
        }
        ScriptStep press;
        press.keys.push_back(key);
        script.steps.push_back(press);
    }
    return script;
}

ReplayResult run_key_input(const std::uint8_t* data, std::size_t size) {
    ReplayOptions options;
    options.config = ProgramConfig{"ANNA", "BEN"};
    // A minute of virtual time after the last key is plenty to meet any
    // picture's end; a run must finish within it.
    Script script = script_from_bytes(data, size);
    std::int64_t last_ms = 0;
    for (const ScriptStep& s : script.steps) last_ms += s.kind == ScriptStep::Kind::kWait ? s.ms : 0;
    options.until_ms = last_ms + 60'000;
    ReplayResult result = run_replay(script, options);
    if (result.key_waits_sounding != 0) std::abort();
    return result;
}

}  // namespace pobo
