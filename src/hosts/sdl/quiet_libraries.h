// What the libraries under SDL would print, start or do on their own, kept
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
// - libX11's input method composes characters from dead keys by the
//   locale's Compose table: a dead key types nothing and changes the next
//   key (on a German keyboard ^ then e types ê), so a child's e would show
//   no E. The toy has no use for composing: the input method is given an
//   empty table (XCOMPOSEFILE=/dev/null), so a dead key types its own
//   character (^) and every key after it its own. The table was also the
//   slowest part of opening the window: libX11 parses the 5,700 lines of
//   the UTF-8 locales' table in 15-20 ms. On Wayland libxkbcommon takes
//   the same variable and composes nothing either; its line saying it
//   could not read that table is kept quiet (XKB_LOG_LEVEL=critical,
//   unless the session sets it).
// - libpulse asks the sound server to hold no more than SDL's own buffer
//   (256 frames, 5.3 ms): the stream runs dry whenever the server or the
//   toy's sound thread is woken 3 ms late, and a note then comes as late
//   as the silence was long. On a quiet virtual machine that was 18-43
//   times in 15 s, against 1-4 with 10 ms (PULSE_LATENCY_MSEC=10, which
//   libpulse reads; a value the session sets is kept). The sound is that
//   much later after its key; SDL's callbacks keep their 5.3 ms.
#pragma once

namespace pobo::sdl {

void quiet_libraries();

}  // namespace pobo::sdl
