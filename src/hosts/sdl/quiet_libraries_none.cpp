// Where the libraries under SDL are the system's own (Windows): none of
// them prints, starts a bus or composes dead keys on its own, so there is
// nothing to quiet.
#include "hosts/sdl/quiet_libraries.h"

namespace pobo::sdl {

void quiet_libraries() {}

}  // namespace pobo::sdl
