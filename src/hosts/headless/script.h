// Key scripts for the headless host: what keys arrive when.
//
//   key K [K ...]   each key arrives at the script clock
//   type TEXT       one key per character of TEXT (the rest of the line)
//   wait MS         the script clock moves on MS milliseconds
//   idle            the script clock moves to the moment the program next
//                   waits for a key with none in the buffer
//   at MS           the script clock moves to MS (never backwards)
//
// '#' at the start of a word begins a comment, except on a type line
// (whose text is taken whole) and in a key line, where a lone '#' followed
// by nothing but key names is the '#' key itself.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace pobo {

// The longest replay: 24 hours of virtual time. A time in a script or given
// to the replay tool is at most this, and a replay ends by it, so no sum of
// times can overflow.
constexpr std::int64_t kMaxVirtualMs = 24LL * 60 * 60 * 1000;
// The largest script the replay tool reads (16 MiB): far more keys than a
// day of play, and a bound for a script fed from an endless source.
constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;

// Milliseconds of virtual time as nanoseconds, held within 0..kMaxVirtualMs.
constexpr std::int64_t virtual_ms_to_ns(std::int64_t ms) {
    constexpr std::int64_t kNsPerMs = 1'000'000;
    return (ms < 0 ? 0 : ms > kMaxVirtualMs ? kMaxVirtualMs : ms) * kNsPerMs;
}

struct ScriptStep {
    enum class Kind { kKeys, kWait, kAt, kIdle };
    Kind kind = Kind::kKeys;
    std::vector<Keystroke> keys;  // kKeys
    std::int64_t ms = 0;          // kWait, kAt
};

struct Script {
    std::vector<ScriptStep> steps;
};

class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// A UTF-8 byte-order mark at the start is skipped. Times are whole
// milliseconds up to kMaxVirtualMs.
Script parse_script(const std::string& text);  // throws ScriptError

// A key name as scripts write it ("Esc", "a", "Ctrl-C", "F10", ...).
// False when the name is unknown.
bool parse_key_name(const std::string& name, Keystroke& key);

}  // namespace pobo
