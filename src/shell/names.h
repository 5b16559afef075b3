// The children's forenames, and the one rule for them that every way of
// giving them follows: the build settings (cmake/forenames.cmake checks
// them through rule_forenames at compile time), the desktop toy's --names
// and settings file, pobo-replay's --forenames and the web page's address.
//
// The rule: at most two names separated by a comma; each trimmed of the
// blanks (spaces, tabs, carriage returns) around it; at most 12 printable
// ASCII characters (space to tilde); letters made capitals, since typed
// letters arrive as capitals and the V picture grows a letter only when
// the child types it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pobo {

// The name fields hold 12 characters and a terminator (common/globals.h).
inline constexpr std::size_t kMaxForenameLength = 12;
inline constexpr std::size_t kMaxForenames = 2;

enum class ForenameFault { kNone, kTooMany, kTooLong, kNotPrintable };

// What the rule makes of a text: the names, or the first fault and the
// part of the text at fault (the whole text for kTooMany, else the
// trimmed name).
struct ForenameRuling {
    char names[kMaxForenames][kMaxForenameLength + 1] = {};
    ForenameFault fault = ForenameFault::kNone;
    std::size_t fault_begin = 0;
    std::size_t fault_size = 0;
};

constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The text without the blanks around it.
constexpr std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

constexpr ForenameRuling rule_forenames(std::string_view text) {
    ForenameRuling ruling{};
    std::size_t begin = 0;
    for (std::size_t index = 0; index < kMaxForenames; ++index) {
        const std::size_t comma = text.find(',', begin);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        const std::string_view piece = text.substr(begin, end - begin);
        const std::string_view name = trim_blanks(piece);
        const std::size_t name_begin = begin + static_cast<std::size_t>(name.data() - piece.data());
        ForenameFault fault = ForenameFault::kNone;
        if (name.size() > kMaxForenameLength) fault = ForenameFault::kTooLong;
        for (const char c : name) {
            if (fault == ForenameFault::kNone && !(c >= ' ' && c <= '~')) {
                fault = ForenameFault::kNotPrintable;
            }
        }
        if (fault != ForenameFault::kNone) {
            ForenameRuling refused{};
            refused.fault = fault;
            refused.fault_begin = name_begin;
            refused.fault_size = name.size();
            return refused;
        }
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            ruling.names[index][i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        if (comma == std::string_view::npos) return ruling;
        begin = comma + 1;
    }
    ForenameRuling refused{};
    refused.fault = ForenameFault::kTooMany;
    refused.fault_size = text.size();
    return refused;
}

struct Forenames {
    std::string first;
    std::string second;
};

// The rule for a parent at a terminal: false, with the reason as a short
// clause in error ("a forename has at most 12 characters: '...'"), and
// names left as they were, when the text breaks it.
bool split_forenames(std::string_view text, Forenames& names, std::string& error);

}  // namespace pobo
