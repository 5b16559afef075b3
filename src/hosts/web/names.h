// The child's names as the page gives them: "#names=ANNA,BEN" in its
// address, or the names it remembered from an earlier visit.
#pragma once

#include <string>

#include "shell/program.h"

namespace pobo::web {

// Checks the names as the address writes them ("ANNA,BEN", with %XX for
// the bytes an address cannot hold as they are): one or two names with a
// comma between, each at most 12 printable ASCII characters. Puts them into
// config with their letters in capitals: typed letters reach the program as
// capitals, so a small letter in a name could never grow in the V picture.
// Gives false and a short reason, leaving config as it was, for anything
// else. The text stays encoded up to here, so that no byte of it (a NUL
// among them) is lost on the way from the page.
bool names_from_page(const std::string& text, ProgramConfig& config, std::string& error);

}  // namespace pobo::web
