// The child's names as the page gives them: "#names=ANNA,BEN" in its
// address, or the names it remembered from an earlier visit.
#pragma once

#include <string>

#include "shell/program.h"

namespace pobo::web {

// Checks the names as the address writes them ("ANNA,BEN", with %XX for
// the bytes an address cannot hold as they are) by the one rule for
// forenames (shell/names.h): at most two, trimmed, at most 12 printable
// ASCII characters each, letters made capitals. Puts them into config, or
// gives false and a short reason for the page's start card, leaving config
// as it was. The text stays encoded up to here, so that no byte of it (a
// NUL among them) is lost on the way from the page.
bool names_from_page(const std::string& text, ProgramConfig& config, std::string& error);

}  // namespace pobo::web
