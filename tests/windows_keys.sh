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
for tool in Xvfb xdotool openbox wmctrl xdpyinfo wine wineboot wineserver winepath; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: needs $tool (scripts/install-deps.sh windows)"
        exit 0
    fi
done

work=$(mktemp -d)
# Wine's own folders: the prefix, and a home of the test's own.
export WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all
# No prompts to install Wine's .NET or HTML engines, no menu entries made.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
mkdir -p "$HOME"
pid=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    wineserver -k 2>/dev/null
    xsession_stop "$work/x"
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

. "$source_dir/tests/lib/xsession.sh"
. "$source_dir/tests/lib/key_table.sh"
mkdir -p "$work/x"
xsession_start "$work/x" || exit 1

# SEND MODS KEYSYM for key_table_run: X key events through XTest, to
# whichever window has the keyboard. A modifier is pressed and released by
# xdotool runs of their own, around the key's: with the three in one run
# (xdotool key ctrl+b), Wine now and then gave the toy the key without it.
send_xdotool() {
    local mods=$1 key=$2
    case $mods in
        none) xdotool key "$key" ;;
        numlock) xdotool key Num_Lock && xdotool key "$key" && xdotool key Num_Lock ;;
        *) xdotool keydown "$mods" && xdotool key "$key" && xdotool keyup "$mods" ;;
    esac
}

# The table without the rows this path cannot type, each skip said.
skip_rows() {
    local mods x rest
    while read -r mods x rest; do
        if [ -n "$mods" ] && [ "${mods:0:1}" != "#" ] && [ "${x#dead_}" != "$x" ]; then
            echo "skipped: windows: key $x: dead keys: xdotool types a keysym the US layout lacks on a keycode it maps for the moment, which Wine (its key map read at start) does not know" >&2
            continue
        fi
        echo "$mods $x $rest"
    done
}

toy_running() {
    kill -0 "$pid" 2>/dev/null
}

# Does the toy's window have the keyboard (the window manager's active one)?
toy_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

# A fresh prefix; wineboot returns once it is made.
if ! timeout 600 wineboot -i >"$work/wineboot.log" 2>&1; then
    echo "FAILED: wineboot could not make a prefix: $(tail -3 "$work/wineboot.log")"
    exit 1
fi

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

skip_rows <"$key_table_file" >"$work/table.txt"
key_table_file=$work/table.txt
if key_table_run windows send_xdotool "$key_log" toy_running; then
    echo "ok: windows: every key of the table gave the toy the table's bytes"
else
    fail "windows: $key_table_differences keys of the table differ"
fi

# The table ends with Ctrl-C, which ends the toy with status 1 as on Linux.
if xsession_gone_within "$pid" "$xsession_bound_s"; then
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 1 ] || fail "windows: Ctrl-C ended the toy with status $status, not 1"
else
    fail "windows: the toy still runs after Ctrl-C"
fi
pid=""
# Wine writes its own notes to stderr: only the toy's lines count.
grep '^pobo-klimpa' "$work/toy.err" && fail "windows: the toy wrote to stderr"

[ $failures -eq 0 ] || exit 1
echo "PASSED"
