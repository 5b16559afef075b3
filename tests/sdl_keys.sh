#!/usr/bin/env bash
# The desktop toy's keys and holds, on a virtual X server (Xvfb, openbox):
#   - every row of the key table (tests/keys/key_table.txt), pressed as X
#     key events (xdotool, XTest), gives the program the bytes the table
#     says; the host writes what it typed into the machine to POBO_KEY_LOG;
#   - full screen holds the keyboard and the pointer (another client's
#     XGrabKeyboard and XGrabPointer fail with AlreadyGrabbed) and keeps the
#     screensaver waiting (with the server's screensaver set to start after
#     1 idle second, it is still off after 2);
#   - --window holds none of them: the grabs succeed and the screensaver
#     starts.
#
#   bash tests/sdl_keys.sh BUILD_DIR
#
# Another input path (wtype under sway, xdotool into Wine) is one more send
# function like send_xdotool below, run by key_table_run against the same
# table. Waits poll with generous bounds; nothing is timed.
set -u

build_dir=${1:?usage: sdl_keys.sh BUILD_DIR}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/tests/lib/xsession.sh"
source "$source_dir/tests/lib/scenarios.sh"
skip_without_toy "$build_dir"
find_toy "$build_dir"
skip_without_tools needs "scripts/install-deps.sh test: xvfb x11-utils xdotool openbox wmctrl python3 libxss1" \
    Xvfb xdpyinfo xdotool openbox wmctrl python3
source "$source_dir/tests/lib/key_table.sh"
holds="$source_dir/tests/lib/x_holds.py"

work=$(mktemp -d)
toy_pid=""
cleanup() {
    [ -n "$toy_pid" ] && kill "$toy_pid" 2>/dev/null
    xsession_stop "$work"
    rm -rf "$work"
}
trap cleanup EXIT

# --- input paths: SEND MODS KEYSYM ------------------------------------------

# X key events through XTest, to whichever window has the keyboard.
send_xdotool() {
    local mods=$1 key=$2
    case $mods in
        none) xdotool key "$key" ;;
        numlock) xdotool key Num_Lock && xdotool key "$key" && xdotool key Num_Lock ;;
        *) xdotool key "$mods+$key" ;;
    esac
}

# --- the toy and what another client meets -----------------------------------

# Starts the toy with options "$@", logging its keys; waits for its window.
start_toy() {
    : >"$work/keys.log"
    POBO_KEY_LOG="$work/keys.log" SDL_AUDIODRIVER=dummy "$toy" --mute "$@" \
        >"$work/toy.out" 2>"$work/toy.err" &
    toy_pid=$!
    xsession_toy_window "$toy_pid" >/dev/null
}

toy_running() {
    kill -0 "$toy_pid" 2>/dev/null
}

# Ends the toy by a quit signal, if it still runs; its exit status goes to
# toy_status.
toy_status=0
stop_toy() {
    kill -TERM "$toy_pid" 2>/dev/null
    toy_status=0
    wait "$toy_pid" || toy_status=$?
    toy_pid=""
}

holds_line() { # WHAT: keyboard, pointer or screensaver
    python3 "$holds" | sed -n "s/^$1: //p"
}
holds_are() { # WHAT VALUE
    [ "$(holds_line "$1")" = "$2" ]
}
saver_is() { # Off, On or Disabled
    [ "$(holds_line screensaver | cut -d, -f1)" = "$1" ]
}
# The screensaver's idle time has reached MS.
idle_past() {
    local idle
    idle=$(holds_line screensaver | sed -n 's/.*idle \([0-9]*\) ms/\1/p')
    [ -n "$idle" ] && [ "$idle" -ge "$1" ]
}

xsession_start "$work" || exit 1

# --- 1. full screen: the holds, then every key of the table -------------------
if ! start_toy; then
    fail "full screen: no window appeared: $(cat "$work/toy.err")"
else
    failures_before=$failures
    # The grab waits for the window's first exposure.
    xsession_wait_for holds_are keyboard AlreadyGrabbed ||
        fail "full screen: another client could grab the keyboard ($(holds_line keyboard))"
    holds_are pointer AlreadyGrabbed ||
        fail "full screen: another client could grab the pointer ($(holds_line pointer))"
    python3 "$holds" saver-after 1 >/dev/null
    if xsession_wait_for idle_past 2000; then
        saver_is Off ||
            fail "full screen: the screensaver started ($(holds_line screensaver))"
    else
        fail "full screen: the X server's idle time does not grow ($(holds_line screensaver))"
    fi
    python3 "$holds" saver-after 0 >/dev/null
    [ $failures -eq "$failures_before" ] && echo "ok: full screen holds the keyboard, the pointer and the screensaver"

    key_table_check "desktop toy (xdotool)" send_xdotool "$work/keys.log" toy_running
    # The table ends with Ctrl-C, which ends the toy unless it came while
    # the machine's buffer of 15 keystrokes was full (keys typed during a
    # picture); a quit signal ends it then. Either way with status 1.
    stop_toy
    [ "$toy_status" -eq 1 ] || fail "full screen: the toy ended with status $toy_status, not 1"
    [ ! -s "$work/toy.err" ] || fail "full screen: the toy wrote to stderr: $(cat "$work/toy.err")"
fi

# --- 2. --window: no grab, and the screensaver goes on -------------------------
if ! start_toy --window; then
    fail "--window: no window appeared: $(cat "$work/toy.err")"
else
    failures_before=$failures
    holds_are keyboard GrabSuccess ||
        fail "--window: the toy holds the keyboard ($(holds_line keyboard))"
    holds_are pointer GrabSuccess ||
        fail "--window: the toy holds the pointer ($(holds_line pointer))"
    python3 "$holds" saver-after 1 >/dev/null
    xsession_wait_for saver_is On ||
        fail "--window: the screensaver never started ($(holds_line screensaver))"
    python3 "$holds" saver-after 0 >/dev/null
    stop_toy
    [ "$toy_status" -eq 1 ] || fail "--window: the toy ended with status $toy_status on a quit signal, not 1"
    [ ! -s "$work/toy.err" ] || fail "--window: the toy wrote to stderr: $(cat "$work/toy.err")"
    [ $failures -eq "$failures_before" ] && echo "ok: --window holds neither keyboard nor pointer, and the screensaver starts"
fi

[ $failures -eq 0 ] || exit 1
echo "PASSED"
