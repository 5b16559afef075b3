#include "hosts/sdl/key_log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pobo::sdl {

KeyLog::KeyLog() {
    const char* path = std::getenv("POBO_KEY_LOG");
    if (path == nullptr || path[0] == '\0') return;
    // Binary: lines end in a bare newline on Windows as well, as the tests
    // read them.
    file_ = std::fopen(path, "wb");
    if (file_ == nullptr) {
        std::fprintf(stderr,
                     "pobo-klimpa: POBO_KEY_LOG: cannot write %s: %s; keys are not logged\n", path,
                     std::strerror(errno));
    }
}

KeyLog::~KeyLog() {
    if (file_ != nullptr) std::fclose(file_);
}

void KeyLog::note(const Keystroke& key) {
    if (file_ == nullptr) return;
    if (key.extended) {
        std::fprintf(file_, "0 %u\n", static_cast<unsigned>(key.scan));
    } else {
        std::fprintf(file_, "%u\n", static_cast<unsigned>(key.first));
    }
    // The test reads the file while the toy runs.
    std::fflush(file_);
}

}  // namespace pobo::sdl
