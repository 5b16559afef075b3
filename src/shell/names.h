// The children's forenames as a parent or a test gives them: one shared
// check for the build settings' rule (cmake/forenames.cmake), used by the
// desktop toy's --names and settings file and by pobo-replay's --forenames.
#pragma once

#include <string>
#include <string_view>

namespace pobo {

// The name fields hold 12 characters and a terminator (common/globals.h).
inline constexpr std::size_t kMaxForenameLength = 12;

// What is wrong with one forename, as a short clause ("a forename has at
// most 12 characters: '...'"); empty when it is fine: at most 12
// printable ASCII characters (space to tilde).
std::string forename_problem(const std::string& name);

struct Forenames {
    std::string first;
    std::string second;
};

enum class Capitals { kKeep, kMake };

// Splits "ANNA,BEN" (or one name, or none) into at most two checked names,
// each trimmed of the spaces around it. With Capitals::kMake, letters
// become capitals: typed letters arrive as capitals, and the V picture
// grows a letter only when the child types it. False, with the reason in
// error, when there are more than two names or one is not allowed.
bool split_forenames(const std::string& text, Capitals capitals, Forenames& names,
                     std::string& error);

// The text without the blanks (spaces, tabs, carriage returns) around it.
std::string trim_blanks(const std::string& text);

// Outside text made safe to quote in a message: bytes other than printable
// ASCII written as \xNN, a backslash as \\, cut after max_shown characters
// with "..." so that a huge line stays one readable line.
std::string quote_for_message(std::string_view text, std::size_t max_shown = 60);

// The same between single quotes, at most max_chars of it.
std::string quoted_for_message(const std::string& text, std::size_t max_chars = 40);

}  // namespace pobo
