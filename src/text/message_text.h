// Outside text (a path, a script line, a name) inside the program's own
// messages: every byte shown, each message kept to one readable line. The
// lowest floor of the program: it includes nothing of the others.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pobo {

// A path in a message is cut only when longer than any path (PATH_MAX on
// Linux).
inline constexpr std::size_t kLongestPath = 4096;

// The text made safe to show: bytes other than printable ASCII written as
// \xNN, a backslash as \\, cut after max_shown characters with "..." so
// that a huge line stays one readable line. No quotes around it.
std::string escaped_for_message(std::string_view text, std::size_t max_shown = 60);

// The same between single quotes, at most max_shown characters of it.
std::string quoted_for_message(std::string_view text, std::size_t max_shown = 40);

}  // namespace pobo
