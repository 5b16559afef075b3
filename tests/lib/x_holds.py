#!/usr/bin/env python3
"""What another X client meets on $DISPLAY: whether it can grab the keyboard
and the pointer (a client holding them makes both fail with AlreadyGrabbed),
and the screensaver's state and timer (MIT-SCREEN-SAVER). Prints three
lines, for the tests of the desktop toy's holds (tests/sdl_keys.sh):

    keyboard: GrabSuccess | AlreadyGrabbed | ...
    pointer: GrabSuccess | AlreadyGrabbed | ...
    screensaver: Off | On | Disabled, idle MS ms

With the argument "saver-after SECONDS" it first sets the server's
screensaver to start after that many idle seconds.

A grab that succeeds is released at once. Only the standard library: Xlib
and libXss through ctypes.
"""
import ctypes
import ctypes.util
import sys

kGrabResults = {0: "GrabSuccess", 1: "AlreadyGrabbed", 2: "GrabInvalidTime", 3: "GrabNotViewable",
                4: "GrabFrozen"}
kSaverStates = {0: "Off", 1: "On", 3: "Disabled"}


class ScreenSaverInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("eventMask", ctypes.c_ulong)]


def main():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xss = ctypes.CDLL(ctypes.util.find_library("Xss") or "libXss.so.1")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_ulong]
    x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint,
                                 ctypes.c_int, ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong,
                                 ctypes.c_ulong]
    x11.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XSetScreenSaver.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_int]
    xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                          ctypes.POINTER(ScreenSaverInfo)]

    display = x11.XOpenDisplay(None)
    if not display:
        print("x_holds: cannot open the display", file=sys.stderr)
        return 2
    root = x11.XDefaultRootWindow(display)
    if len(sys.argv) == 3 and sys.argv[1] == "saver-after":
        dont_prefer_blanking = 0
        default_exposures = 2
        x11.XSetScreenSaver(display, int(sys.argv[2]), 0, dont_prefer_blanking, default_exposures)
    grab_mode_async = 1
    current_time = 0
    keyboard = x11.XGrabKeyboard(display, root, 0, grab_mode_async, grab_mode_async, current_time)
    if keyboard == 0:
        x11.XUngrabKeyboard(display, current_time)
    pointer = x11.XGrabPointer(display, root, 0, 0, grab_mode_async, grab_mode_async, 0, 0,
                               current_time)
    if pointer == 0:
        x11.XUngrabPointer(display, current_time)
    info = ScreenSaverInfo()
    saver = "unknown"
    if xss.XScreenSaverQueryInfo(display, root, ctypes.byref(info)):
        saver = "%s, idle %d ms" % (kSaverStates.get(info.state, str(info.state)), info.idle)
    x11.XCloseDisplay(display)
    print("keyboard: " + kGrabResults.get(keyboard, str(keyboard)))
    print("pointer: " + kGrabResults.get(pointer, str(pointer)))
    print("screensaver: " + saver)
    return 0


if __name__ == "__main__":
    sys.exit(main())
