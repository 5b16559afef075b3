// A test hook of the desktop host: with POBO_KEY_LOG=FILE in the
// environment, every keystroke the host types into the machine's keyboard
// buffer is written to FILE as it is typed, one line each, as the bytes
// getch delivers for it ("97", "0 72"). The tests of the host's key
// translation (tests/sdl_keys.sh) read it; without the variable nothing is
// written.
#pragma once

#include <cstdio>

#include "platform/machine.h"
#include "platform/non_copyable.h"

namespace pobo::sdl {

class KeyLog : private NonCopyable {
public:
    // Opens the file named by POBO_KEY_LOG, if set; a file that cannot be
    // written gives one line on stderr, and the toy plays on without it.
    KeyLog();
    ~KeyLog();

    void note(const Keystroke& key);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace pobo::sdl
