// One line for the parent about something the toy could not use (a bad
// settings file, a wrong --names): where a parent sees it. The toy plays
// on after it.
#pragma once

#include <string>

namespace pobo::sdl {

// Linux (parent_notice.cpp): on stderr, in the terminal or the session's
// log. Windows (parent_notice_windows.cpp): a window program has no
// terminal, so the line is also shown in a message box, and the toy starts
// when it is closed.
void tell_parent(const std::string& line);

// Linux: nothing to do. Windows: a window program started from a command
// prompt has no standard output or error; they are joined to the prompt's
// console, so that --help and --version are seen there. Output a caller
// redirected (to a file, a pipe) stays where it goes.
void reach_parent_console();

}  // namespace pobo::sdl
