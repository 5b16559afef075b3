// The fixed screens: logo, information screen, greeting, quit question and
// farewell, and the forename greeted last.
#pragma once

#include <cstdint>

namespace pobo {

void toggle_greeted_name();
void logo_screen();
std::int8_t info_screen();
void hello_screen();
bool quit_prompt();
void bye_screen();

}  // namespace pobo
