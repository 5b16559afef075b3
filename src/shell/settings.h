// The parent's settings for the desktop toy: the children's names, given
// by --names or in a settings file, read once at start-up.
//
// The file, $XDG_CONFIG_HOME/pobo-klimpa/settings (or
// ~/.config/pobo-klimpa/settings), holds `key = value` lines; a line whose
// first non-blank character is # is a comment, and blank lines are
// skipped. The one key is `names`, for example `names = ANNA, BEN`.
//
// Nothing here stops the toy: whatever is wrong gives one line for stderr
// and the names fixed when the toy was built.
#pragma once

#include <optional>
#include <string>

#include "shell/names.h"
#include "shell/program.h"

namespace pobo {

// A settings file is a few lines; a larger one is not ours (a mistaken
// path, a log), and is not read into memory whole.
inline constexpr std::size_t kMaxSettingsBytes = 4096;

struct Settings {
    std::optional<Forenames> names;
};

// Reads the text of a settings file. False, with one line in error
// ("line 3: ..."), at the first fault; settings is then left as it was.
bool parse_settings(const std::string& text, Settings& settings, std::string& error);

// Where the settings file is; empty when neither XDG_CONFIG_HOME (an
// absolute path) nor HOME is set.
std::string settings_path();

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

}  // namespace pobo
