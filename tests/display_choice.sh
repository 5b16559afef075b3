#!/usr/bin/env bash
# Where pobo-klimpa opens its window, and the one line it says when it
# cannot open it where asked, each scenario on its own virtual X server
# (tests/lib/xsession.sh), side by side:
#
#   - no display at all (neither WAYLAND_DISPLAY nor DISPLAY): one line
#     saying so, and the toy ends (it does not run on drawing into memory);
#   - a Wayland display that cannot be used, with an X display beside it:
#     one line saying X11 is used instead, and the window opens on X11;
#   - --display 1 where display 1 is a separate X screen (:N.1), which lies
#     over display 0: one line saying so, and the window covers display 0
#     whole (not at the other screen's size).
#
# Every wait is for an event (the server, the window, the line, the process
# gone), bounded only against hangs.
#
#   bash tests/display_choice.sh BUILD_DIR
set -u
. "$(dirname "$0")/lib/xsession.sh"
. "$(dirname "$0")/lib/scenarios.sh"

build_dir=${1:?usage: display_choice.sh BUILD_DIR}
toy_scenarios_begin "$build_dir" display Xvfb openbox wmctrl xdotool xwininfo xdpyinfo

# Ends the toy with SIGTERM and checks it goes.
end_toy() {
    kill -TERM "$toy_pid"
    toy_ended "still running after SIGTERM"
}

scenario_no_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$toy" >/dev/null 2>"$dir/toy.err" &
    toy_pid=$!
    toy_ended "the toy runs on with no display" || return
    local status=$toy_status lines
    lines=$(wc -l <"$dir/toy.err")
    if [ "$status" -ne 0 ] && [ "$lines" -eq 1 ] &&
        grep -q '^pobo-klimpa: no display to show the toy on' "$dir/toy.err"; then
        echo "ok: $name: one line, and the toy ended with status $status"
    else
        echo "FAILED: $name: status $status, $lines lines on stderr:"
        sed 's/^/    /' "$dir/toy.err"
    fi
}

scenario_wayland_fails() {
    xsession_start "$dir" || return
    mkdir -m 700 "$dir/xdg"
    XDG_RUNTIME_DIR="$dir/xdg" WAYLAND_DISPLAY=no-such-display SDL_AUDIODRIVER=dummy \
        "$toy" --window 2>"$dir/toy.err" &
    toy_pid=$!
    if xsession_toy_window "$toy_pid" >/dev/null &&
        grep -q '^pobo-klimpa: the Wayland display could not be used (.*); using X11 instead' "$dir/toy.err"; then
        echo "ok: $name: one line, and the window opened on X11"
    else
        echo "FAILED: $name: no X11 window with its line:"
        sed 's/^/    /' "$dir/toy.err"
    fi
    end_toy
}

scenario_other_screen() {
    local started=$EPOCHREALTIME
    : >"$dir/xsession.pids"
    exec {lock_fd}>>"${TMPDIR:-/tmp}/pobo-xvfb-start.lock"
    flock -w 600 "$lock_fd"
    # No window manager here: without -noreset, xdpyinfo's going would
    # reset the server while the toy connects.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -screen 1 800x600x24 -nolisten tcp -noreset \
        3>"$dir/xsession.display" 2>"$dir/xvfb.err" {lock_fd}>&- &
    echo $! >>"$dir/xsession.pids"
    xsession_wait_for test -s "$dir/xsession.display"
    exec {lock_fd}>&-
    export DISPLAY=":$(head -1 "$dir/xsession.display")"
    xsession_wait_for xdpyinfo >/dev/null 2>&1 ||
        { echo "FAILED: $name: Xvfb with two screens did not start"; return; }
    SDL_AUDIODRIVER=dummy "$toy" --display 1 2>"$dir/toy.err" &
    toy_pid=$!
    local window geometry
    if ! window=$(xsession_toy_window "$toy_pid"); then
        echo "FAILED: $name: no window appeared"
        sed 's/^/    /' "$dir/toy.err"
        # Whether the server was still there, for a failure to open it.
        kill -0 "$(head -1 "$dir/xsession.pids")" 2>/dev/null || echo "    (Xvfb had ended: $(cat "$dir/xvfb.err"))"
        return
    fi
    grep -q '^pobo-klimpa: display 1 lies over display 0' "$dir/toy.err" ||
        { echo "FAILED: $name: no line on display 1:"; sed 's/^/    /' "$dir/toy.err"; }
    # With no window manager the toy shows its window at the frame's size,
    # then makes it cover the display itself: its size is waited for.
    window_size() { xwininfo -id "$window" | awk '/Width/{w=$NF} /Height/{h=$NF} END{print w"x"h}'; }
    covers_display_0() { [ "$(window_size)" = 1280x1024 ]; }
    xsession_wait_for covers_display_0
    geometry=$(window_size)
    if [ "$geometry" = 1280x1024 ]; then
        echo "ok: $name: one line, and the window covers display 0"
    else
        echo "FAILED: $name: the window is ${geometry}, not display 0's 1280x1024"
    fi
    end_toy
}

run_scenario no-display scenario_no_display
run_scenario wayland-fails scenario_wayland_fails
run_scenario other-screen scenario_other_screen
scenario_logs
scenarios_verdict
