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
. "$(dirname "$0")/lib/scenarios.sh"

build_dir=${1:?usage: close_requests.sh BUILD_DIR}
toy_scenarios_begin "$build_dir" close Xvfb openbox wmctrl xdotool xwd xdpyinfo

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

# Does the window show something other than picture $1 now?
differs_from() {
    xwd -silent -id "$window" >"$dir/now.xwd" 2>/dev/null && ! cmp -s "$1" "$dir/now.xwd"
}

# Ends the toy by $1 (esc-y, ctrl-c, TERM, HUP) and checks it goes with
# status 1.
end_toy() {
    local how=$1 gone="still running $quit_limit_s s after $1"
    case $how in
    esc-y) quit_with_esc_y "xdotool key Escape" "xdotool key y" "$gone" || return ;;
    ctrl-c) xdotool key ctrl+c && toy_ended "$gone" || return ;;
    *) kill -"$how" $toy_pid && toy_ended "$gone" || return ;;
    esac
    if [ "$toy_status" -eq 1 ]; then
        echo "ok: $name: $how then ended the toy, status 1"
    else
        echo "FAILED: $name: $how ended the toy with status $toy_status, wanted 1"
    fi
}

# A close request in full screen, then the toy ended by $1.
scenario_close_then() {
    start_toy || return
    # The information screen, then the greeting.
    xdotool key space
    xsession_grab_still "$window" "$dir/before.xwd"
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
    xsession_grab_still "$window" "$dir/before.xwd"
    xdotool windowkill "$window"
    toy_ended "still running $quit_limit_s s after its X connection was cut" &&
        echo "ok: $name: ended once its X connection was cut, status $toy_status"
}

for how in esc-y ctrl-c TERM HUP; do
    run_scenario "close-then-$how" in_xsession scenario_close_then "$how"
done
run_scenario display-lost in_xsession scenario_display_lost
scenario_logs
scenarios_verdict
