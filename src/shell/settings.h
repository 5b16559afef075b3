// The parent's settings for the desktop toy: the text of its settings file.
// Where the file lives and how it is read is the desktop host's part
// (hosts/desktop/settings_file.h); the lines and their checks are here.
//
// The file holds `key = value` lines; a line whose first non-blank
// character is # is a comment, and blank lines are skipped. The one key is
// `names`, for example `names = ANNA, BEN`.
#pragma once

#include <optional>
#include <string>

#include "shell/names.h"

namespace pobo {

struct Settings {
    std::optional<Forenames> names;
};

// Reads the text of a settings file. False, with one line in error
// ("line 3: ..."), at the first fault; settings is then left as it was.
bool parse_settings(const std::string& text, Settings& settings, std::string& error);

}  // namespace pobo
