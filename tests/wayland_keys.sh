#!/usr/bin/env bash
# The desktop toy's keys on Wayland: the toy runs natively, full screen, on
# a headless sway (tests/lib/sway_session.sh), and every row of the key
# table (tests/keys/key_table.txt) typed on the session's one virtual
# keyboard (tests/lib/wayland_keyboard.cpp, "sym MODS KEYSYM") gives the
# program the table's bytes; the host writes what it typed into the machine
# to POBO_KEY_LOG. A difference names the host (wayland), the key and both
# values.
#
# Rows skipped, each named in the output:
#   - dead keys (x column dead_*): the virtual keyboard has one plain US
#     keymap, which has no dead keys; the letters after them are typed.
#
#   bash tests/wayland_keys.sh BUILD_DIR
#
# Every wait is for an event (sway, the keyboard, the window, the log, the
# process gone), bounded only against hangs (tests/lib/xsession.sh).
set -u
. "$(dirname "$0")/lib/xsession.sh"
. "$(dirname "$0")/lib/sway_session.sh"
. "$(dirname "$0")/lib/key_table.sh"

build_dir=${1:?usage: wayland_keys.sh BUILD_DIR}
if grep -q '^POBO_BUILD_SDL:BOOL=OFF' "$build_dir/CMakeCache.txt" 2>/dev/null; then
    echo "SKIPPED: this build leaves out the desktop toy (POBO_BUILD_SDL=OFF)"
    exit 0
fi
toy=$(realpath "$build_dir/pobo-klimpa" 2>/dev/null)
keyboard=$(realpath "$build_dir/pobo-wayland-keyboard" 2>/dev/null)
for program in "$toy" "$keyboard"; do
    [ -x "$program" ] || { echo "FAILED: $build_dir has no ${program##*/} built"; exit 1; }
done
. "$(dirname "$0")/lib/tools.sh"
need_tools Wayland sway swaymsg setpriv python3

work=$(mktemp -d)
# The session's user (nobody, when run by root) reads the toy from here.
chmod 755 "$work"
toy_pid=""
cleanup() {
    [ -n "$toy_pid" ] && kill -KILL "$toy_pid" 2>/dev/null
    sway_stop
    wait
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/lib/fail.sh
. "$(dirname "$0")/lib/fail.sh"

# SEND MODS KEYSYM for key_table_run: one line to the session's keyboard;
# returns once sway has taken the key, false if it could not be typed.
send_wayland() {
    sway_key sym "$1 $2" && [ "$(grep '^done' "$sway_dir/keys.out" | tail -n 1)" = done ]
}

toy_running() {
    kill -0 "$toy_pid" 2>/dev/null
}

# Is the toy's window the one with the keyboard focus?
toy_focused() {
    sway_run swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def focused(node):
    if node.get("focused"):
        return node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = focused(child)
        if found:
            return found
node = focused(json.load(sys.stdin))
sys.exit(0 if node and node.get("app_id") == "pobo-klimpa" else 1)'
}

sway_start "$work/sway" 1400x1000 "$keyboard" </dev/null || exit 1
key_log=$sway_dir/home/keys.log
printf '#!/bin/bash\nexec env SDL_AUDIODRIVER=dummy POBO_KEY_LOG=%q %q --mute 2>%q\n' \
    "$key_log" "$toy" "$sway_dir/home/toy.err" >"$sway_dir/toy.sh"
chmod 755 "$sway_dir/toy.sh"
sway_command
"${sway_cmd[@]}" "$sway_dir/toy.sh" &
toy_pid=$!
if ! xsession_wait_for toy_focused; then
    echo "FAILED: wayland: the toy's native window never had the keyboard"
    sed 's/^/    /' "$sway_dir/home/toy.err"
    exit 1
fi
sway_run swaymsg -t get_tree | grep -q '"shell": "xwayland"' &&
    fail "wayland: the toy runs through Xwayland, not natively"
sway_run swaymsg -t get_tree | grep -q '"fullscreen_mode": 1' ||
    fail "wayland: the toy's window is not full screen"

key_table_without_dead_keys wayland "the virtual keyboard's US keymap has none" >"$work/table.txt"
key_table_file=$work/table.txt
key_table_check wayland send_wayland "$key_log" toy_running

# The table ends with Ctrl-C, which ends the toy unless it came while the
# machine's buffer of keystrokes was full; a quit signal ends it then.
# Either way with status 1.
xsession_gone_within "$toy_pid" 3 || kill -TERM "$toy_pid" 2>/dev/null
status=0
wait "$toy_pid" || status=$?
toy_pid=""
[ "$status" -eq 1 ] || fail "wayland: the toy ended with status $status, not 1"
# The toy's own lines count: under the sanitizers, LeakSanitizer also
# reports what SDL's Wayland libraries (loaded and unloaded by SDL, so
# nameless in its report) leave behind at the end.
grep '^pobo-klimpa' "$sway_dir/home/toy.err" && fail "wayland: the toy wrote to stderr"

[ $failures -eq 0 ] || exit 1
echo "PASSED"
