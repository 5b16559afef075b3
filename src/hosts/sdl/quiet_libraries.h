// What the libraries under SDL would print or start on their own, kept
// quiet before SDL loads them (called first in main, before any thread).
//
// - ALSA's library prints its own lines for every device it cannot open
//   (16 of them where there is no sound card), ahead of the toy's one-line
//   notice: its error handler is replaced by one that prints nothing.
// - Without a session bus, libdbus "autolaunches" one by running
//   dbus-launch, searched along the whole PATH. A bus started just for the
//   toy holds nothing it could use (the screensaver it asks to wait lives
//   on the desktop's bus), so the bus address is set to libdbus's
//   "disabled:" when the session has none.
#pragma once

namespace pobo::sdl {

void quiet_libraries();

}  // namespace pobo::sdl
