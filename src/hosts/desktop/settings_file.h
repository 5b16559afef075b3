// The desktop toy's settings file: where it lives, reading it, and the
// names a run plays with. The text's lines and their checks are the
// program's own (shell/settings.h); what asks the system sits here, in one
// source per platform, chosen by CMake:
//   settings_path_posix.cpp   where the file lives on Linux and the BSDs
//   settings_read_posix.cpp   reading it without letting a pipe hold the start
// A platform with another place for it (a per-user application folder, for
// example) adds its own settings_path_*.cpp beside these.
//
// Nothing here stops the toy: whatever is wrong gives one line for stderr
// and the names fixed when the toy was built.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "shell/program.h"

namespace pobo::desktop {

// A settings file is a few lines; a larger one is not ours (a mistaken
// path, a log), and is not read into memory whole.
inline constexpr std::size_t kMaxSettingsBytes = 4096;

// Where the settings file is; empty when the system gives no place for it
// (on Linux: neither XDG_CONFIG_HOME, an absolute path, nor HOME is set).
std::string settings_path();

// Where the settings file lives, in words for --help.
extern const char* const kSettingsPlace;

enum class SettingsRead { kRead, kMissing, kFailed };

// Reads a regular file of at most kMaxSettingsBytes into text. kMissing
// when there is no such file; kFailed, with the reason in error, for
// anything else (a folder, a device, too large, unreadable).
SettingsRead read_settings_file(const std::string& path, std::string& text, std::string& error);

// The configuration for a run: the names of --names when it was given,
// else those of the settings file at path when it has them, else those
// fixed when the toy was built. A fault in the one used leaves the built
// names and one line in problem (empty otherwise).
ProgramConfig config_for_run(const std::optional<std::string>& names_option,
                             const std::string& path, std::string& problem);

}  // namespace pobo::desktop
