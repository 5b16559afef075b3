#!/usr/bin/env python3
"""Keys for the mutter tests, through mutter's RemoteDesktop D-Bus interface
on the session bus: one remote desktop session for the whole test, typing
what the standard input asks, one line at a time:

    keys CODE...    press the keys (evdev codes: Alt 56, F4 62, Super 125,
                    Esc 1, y 21, space 57), then release them in reverse

After each line mutter has taken the keys (the calls have returned) and
"done" is printed. "ready" is printed once the session has started.
"""
import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.gnome.Mutter.RemoteDesktop"


def call(bus, path, interface, method, args=None, reply=None):
    return bus.call_sync(BUS_NAME, path, interface, method, args,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, -1, None)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    session = call(bus, "/org/gnome/Mutter/RemoteDesktop", BUS_NAME,
                   "CreateSession", None, "(o)").unpack()[0]
    session_interface = BUS_NAME + ".Session"
    call(bus, session, session_interface, "Start")
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words or words[0] != "keys":
            continue
        codes = [int(word) for word in words[1:]]
        for code in codes:
            call(bus, session, session_interface, "NotifyKeyboardKeycode",
                 GLib.Variant("(ub)", (code, True)))
        for code in reversed(codes):
            call(bus, session, session_interface, "NotifyKeyboardKeycode",
                 GLib.Variant("(ub)", (code, False)))
        print("done", flush=True)
    call(bus, session, session_interface, "Stop")


if __name__ == "__main__":
    main()
