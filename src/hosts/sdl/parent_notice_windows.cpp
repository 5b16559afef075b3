#include <SDL.h>

#include <cstdio>

#include "hosts/sdl/parent_notice.h"

namespace pobo::sdl {

void tell_parent(const std::string& line) {
    std::fprintf(stderr, "pobo-klimpa: %s\n", line.c_str());
    // Works before SDL is set up; the toy goes on when it is closed.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Pobo Klimpa", line.c_str(), nullptr);
}

}  // namespace pobo::sdl
