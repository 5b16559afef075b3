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
#include <vector>

#include "platform/machine.h"

namespace pobo {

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

Script parse_script(const std::string& text);  // throws ScriptError

// A key name as scripts write it ("Esc", "a", "Ctrl-C", "F10", ...).
// False when the name is unknown.
bool parse_key_name(const std::string& name, Keystroke& key);

}  // namespace pobo
