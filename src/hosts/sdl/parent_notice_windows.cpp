#include <SDL.h>
#include <windows.h>

#include <cstdio>

#include "hosts/sdl/parent_notice.h"

namespace pobo::sdl {

void tell_parent(const std::string& line) {
    std::fprintf(stderr, "pobo-klimpa: %s\n", line.c_str());
    // Works before SDL is set up; the toy goes on when it is closed.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Pobo Klimpa", line.c_str(), nullptr);
}

void reach_parent_console() {
    const bool out_missing = GetStdHandle(STD_OUTPUT_HANDLE) == nullptr;
    const bool err_missing = GetStdHandle(STD_ERROR_HANDLE) == nullptr;
    if (!(out_missing || err_missing) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (out_missing) std::freopen("CONOUT$", "w", stdout);
    if (err_missing) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace pobo::sdl
