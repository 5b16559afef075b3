/*
 * Writes the prefixed notice to stderr, which needs no console joined first.
 */
#include "hosts/sdl/parent_notice.h"

#include <cstdio>

namespace pobo::sdl {

void tell_parent(const std::string& line) {
    std::fprintf(stderr, "pobo-klimpa: %s\n", line.c_str());
}

void reach_parent_console() {}

}  // namespace pobo::sdl
