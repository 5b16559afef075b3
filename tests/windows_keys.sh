#!/usr/bin/env bash
# The Windows build's keys under Wine, on a virtual X server
# (tests/lib/xsession.sh): pobo-klimpa.exe runs full screen, and every row
# of the key table (tests/keys/key_table.txt), pressed as X key events
# (xdotool, XTest) into Wine's window, gives the program the table's
# bytes; the host writes what it typed into the machine to POBO_KEY_LOG. A
# difference names the host (windows), the key and both values. One Wine
# prefix, one start of the toy; the table's last row, Ctrl-C, ends it.
#
#   bash tests/windows_keys.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
#
# LINUX_BUILD_DIR is unused here (the same arguments as
# tests/windows_toy.sh), WINDOWS_BUILD_DIR what scripts/windows.sh built.
# Waits poll for events with generous bounds; nothing is timed.
set -u

windows_dir=${2:?usage: windows_keys.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
exe=$windows_dir/pobo-klimpa.exe
[ -f "$exe" ] || { echo "FAILED: $exe has not been built"; exit 1; }
# shellcheck source=tests/lib/wine_prefix.sh
. "$source_dir/tests/lib/wine_prefix.sh"
wine_needs

wine_scratch
pid=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    wineserver -k 2>/dev/null
    xsession_stop "$work/x"
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/lib/fail.sh
. "$source_dir/tests/lib/fail.sh"

. "$source_dir/tests/lib/xsession.sh"
. "$source_dir/tests/lib/key_table.sh"
mkdir -p "$work/x"
xsession_start "$work/x" || exit 1

# SEND MODS KEYSYM for key_table_run: X key events through XTest, to
# whichever window has the keyboard. Ctrl or Alt is held until the key has
# reached the log (or the toy has ended), where the row gives anything: in
# full screen SDL takes Ctrl and Alt through its low-level keyboard hook,
# which Wine runs as a message sent to the toy's thread, and a thread's
# sent messages come before its queued keys, so a toy busy for a moment saw
# Ctrl's release before the letter (ctrl+p gave p) when the three came
# together.
send_xdotool() {
    local mods=$1 key=$2 before
    case $mods in
        none) xdotool key "$key" ;;
        numlock) xdotool key Num_Lock && xdotool key "$key" && xdotool key Num_Lock ;;
        *)
            before=$(log_lines)
            xdotool keydown "$mods" && xdotool key "$key" || return 1
            if row_gives_something "$mods" "$key"; then
                # No arrival within the bound is the row's difference to report.
                xsession_wait_for log_grew_past "$before" || true
            fi
            xdotool keyup "$mods"
            ;;
    esac
}

log_lines() {
    wc -l <"$key_log"
}
# The log has more than $1 lines, or the toy has ended.
log_grew_past() {
    [ "$(log_lines)" -gt "$1" ] || ! toy_running
}
# The table's row MODS KEYSYM gives the program a keystroke.
row_gives_something() {
    [ "$(awk -v m="$1" -v x="$2" '$1 == m && $2 == x { print $NF; exit }' "$key_table_file")" != none ]
}

toy_running() {
    kill -0 "$pid" 2>/dev/null
}

# Does the toy's window have the keyboard (the window manager's active one)?
toy_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

wine_make_prefix

key_log=$work/keys.log
: >"$key_log"
POBO_KEY_LOG="$(winepath -w "$key_log")" SDL_AUDIODRIVER=dummy wine "$exe" --mute \
    >/dev/null 2>"$work/toy.err" &
pid=$!
if ! window=$(xsession_toy_window "$pid"); then
    echo "FAILED: windows: no window appeared: $(cat "$work/toy.err")"
    exit 1
fi
xsession_wait_for toy_active "$window" ||
    fail "windows: the toy's window never had the keyboard"

key_table_without_dead_keys windows "xdotool types a keysym the US layout lacks on a keycode it maps for the moment, which Wine (its key map read at start) does not know" >"$work/table.txt"
key_table_file=$work/table.txt
key_table_check windows send_xdotool "$key_log" toy_running

# The table ends with Ctrl-C, which ends the toy unless it came while the
# machine's buffer of keystrokes was full (keys typed during a picture), as
# on Linux (tests/sdl_keys.sh); Esc then y ends it then, again until it has
# gone (a picture still running may end its pause on the Esc and forget
# it). Either way with status 1. (Ctrl-C at the greeting: windows_toy.sh.)
for _ in 1 2 3 4 5 6 7 8; do
    xsession_gone_within "$pid" 4 && break
    xdotool key Escape
    sleep 0.8
    xdotool key y
done
if xsession_gone_within "$pid" "$xsession_bound_s"; then
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 1 ] || fail "windows: the toy ended with status $status, not 1"
else
    fail "windows: the toy still runs after Ctrl-C and Esc y"
fi
pid=""
# Wine writes its own notes to stderr: only the toy's lines count.
grep '^pobo-klimpa' "$work/toy.err" && fail "windows: the toy wrote to stderr"

[ $failures -eq 0 ] || exit 1
echo "PASSED"
