#!/usr/bin/env bash
# pobo-klimpa in full screen against a close request from the desktop, on
# X11 with a window manager (Xvfb and openbox, one each per scenario, all at
# once):
#
#   - a close request (wmctrl asks the window manager, which sends the toy
#     WM_DELETE_WINDOW, as for Alt+F4 or a close from a task switcher) does
#     not end the toy: it says so in one line on stderr, and it still draws
#     what the next key shows;
#   - afterwards it still ends, with status 1, by each of: Esc then y,
#     Ctrl-C typed, SIGTERM, SIGHUP;
#   - the X connection cut in full screen (the server gone, as at log-out)
#     ends it at once, no hang.
#
# In a window a close request ends the toy: tests/sdl_faults.sh checks that
# (its "close" scenarios).
#
# Every wait is for an event (the window, the notice line, the screen
# changed, the process gone), bounded only against hangs
# (tests/lib/xsession.sh).
#
#   bash tests/close_requests.sh BUILD_DIR
set -u
. "$(dirname "$0")/lib/xsession.sh"

build_dir=${1:?usage: close_requests.sh BUILD_DIR}
if grep -q '^POBO_BUILD_SDL:BOOL=OFF' "$build_dir/CMakeCache.txt" 2>/dev/null; then
    echo "SKIPPED: this build leaves out the desktop toy (POBO_BUILD_SDL=OFF)"
    exit 0
fi
toy=$(realpath "$build_dir/pobo-klimpa" 2>/dev/null)
if [ ! -x "$toy" ]; then
    echo "FAILED: $build_dir/pobo-klimpa has not been built"
    exit 1
fi
for tool in Xvfb openbox wmctrl xdotool xwd xdpyinfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAILED: the close tests need $tool: run scripts/install-deps.sh test"
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A quit must end the toy within this many seconds: a hang, not speed, is
# what it catches (the sanitizers' leak scan at the end takes seconds on a
# busy machine).
quit_limit_s=10
grep -q '^POBO_SANITIZE:BOOL=ON' "$build_dir/CMakeCache.txt" 2>/dev/null && quit_limit_s=30

notice='^pobo-klimpa: a close request from the desktop is ignored in full screen'

# Starts the toy full screen; sets toy_pid and window.
start_toy() {
    SDL_AUDIODRIVER=dummy "$toy" 2>"$dir/toy.err" &
    toy_pid=$!
    if ! window=$(xsession_toy_window $toy_pid); then
        echo "FAILED: $name: no window appeared"
        sed 's/^/    /' "$dir/toy.err"
        return 1
    fi
    xdotool windowfocus --sync "$window" 2>/dev/null
    return 0
}

# The toy's window now, in $1, once it stays the same for half a second.
grab_still() {
    xsession_wait_for grab_unchanged "$1"
}
grab_unchanged() {
    xwd -silent -id "$window" >"$1.a" 2>/dev/null || return 1
    sleep 0.5
    xwd -silent -id "$window" >"$1" 2>/dev/null && cmp -s "$1.a" "$1"
}

# Does the window show something other than picture $1 now?
differs_from() {
    xwd -silent -id "$window" >"$dir/now.xwd" 2>/dev/null && ! cmp -s "$1" "$dir/now.xwd"
}

# Ends the toy by $1 (esc-y, ctrl-c, TERM, HUP) and checks it goes with
# status 1.
end_toy() {
    local how=$1 status
    case $how in
    esc-y)
        # Again until it has gone: a picture still running may end its pause
        # on the Esc and then forget it.
        for _ in 1 2 3 4 5 6; do
            xdotool key Escape
            sleep 0.6
            xdotool key y
            xsession_gone_within $toy_pid 3 && break
        done
        ;;
    ctrl-c) xdotool key ctrl+c ;;
    *) kill -"$how" $toy_pid ;;
    esac
    if ! xsession_gone_within $toy_pid $quit_limit_s; then
        echo "FAILED: $name: still running $quit_limit_s s after $how; killed"
        kill -KILL $toy_pid
        wait $toy_pid
        return
    fi
    wait $toy_pid
    status=$?
    if [ "$status" -eq 1 ]; then
        echo "ok: $name: $how then ended the toy, status 1"
    else
        echo "FAILED: $name: $how ended the toy with status $status, wanted 1"
    fi
}

# A close request in full screen, then the toy ended by $1.
scenario_close_then() {
    start_toy || return
    # The information screen, then the greeting.
    xdotool key space
    grab_still "$dir/before.xwd"
    wmctrl -i -c "$window"
    if ! xsession_wait_for grep -q "$notice" "$dir/toy.err"; then
        echo "FAILED: $name: no notice of the close request on stderr"
        sed 's/^/    /' "$dir/toy.err"
    fi
    # A second request: still no end, and still one line.
    wmctrl -i -c "$window"
    # The toy plays on: the next key changes the screen (the close request
    # came first, so a toy that took it as a quit would have ended).
    xdotool key e
    if xsession_wait_for differs_from "$dir/before.xwd"; then
        echo "ok: $name: two close requests in full screen, the toy plays on"
    else
        echo "FAILED: $name: after the close request the toy no longer draws the next key"
    fi
    if ! kill -0 $toy_pid 2>/dev/null; then
        echo "FAILED: $name: the toy ended on the close request"
        return
    fi
    [ "$(grep -c "$notice" "$dir/toy.err")" -eq 1 ] ||
        echo "FAILED: $name: the notice should be one line, got $(grep -c "$notice" "$dir/toy.err")"
    end_toy "$1"
}

# The X connection cut in full screen.
scenario_display_lost() {
    start_toy || return
    xdotool key space
    grab_still "$dir/before.xwd"
    xdotool windowkill "$window"
    if xsession_gone_within $toy_pid $quit_limit_s; then
        wait $toy_pid
        echo "ok: $name: ended once its X connection was cut, status $?"
    else
        echo "FAILED: $name: still running $quit_limit_s s after its X connection was cut; killed"
        kill -KILL $toy_pid
    fi
}

run_scenario() {
    name=$1
    shift
    dir="$work/$name"
    mkdir -p "$dir"
    (
        toy_pid=""
        trap '[ -n "$toy_pid" ] && kill -KILL $toy_pid 2>/dev/null; xsession_stop "$dir"; wait' EXIT
        xsession_start "$dir" && "$@"
    ) >"$dir/log" 2>&1 &
}

for how in esc-y ctrl-c TERM HUP; do
    run_scenario "close-then-$how" scenario_close_then "$how"
done
run_scenario display-lost scenario_display_lost
wait

failures=0
for log in "$work"/*/log; do
    cat "$log"
    if ! grep -q '^ok: \|^FAILED' "$log"; then
        echo "FAILED: $(basename "$(dirname "$log")"): no result"
        failures=$((failures + 1))
    fi
    failures=$((failures + $(grep -c '^FAILED' "$log")))
done
[ $failures -eq 0 ] || exit 1
echo "PASSED"
