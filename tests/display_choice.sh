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

build_dir=${1:?usage: display_choice.sh BUILD_DIR}
if grep -q '^POBO_BUILD_SDL:BOOL=OFF' "$build_dir/CMakeCache.txt" 2>/dev/null; then
    echo "SKIPPED: this build leaves out the desktop toy (POBO_BUILD_SDL=OFF)"
    exit 0
fi
toy=$(realpath "$build_dir/pobo-klimpa" 2>/dev/null)
[ -x "$toy" ] || { echo "FAILED: $build_dir/pobo-klimpa has not been built"; exit 1; }
for tool in Xvfb openbox wmctrl xdotool xwininfo xdpyinfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAILED: the display tests need $tool: run scripts/install-deps.sh test"
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
quit_limit_s=10
grep -q '^POBO_SANITIZE:BOOL=ON' "$build_dir/CMakeCache.txt" 2>/dev/null && quit_limit_s=30

# Ends the toy with SIGTERM and checks it goes.
end_toy() {
    kill -TERM "$toy_pid"
    xsession_gone_within "$toy_pid" "$quit_limit_s" ||
        { echo "FAILED: $name: still running after SIGTERM; killed"; kill -KILL "$toy_pid"; }
    wait "$toy_pid"
}

scenario_no_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$toy" >/dev/null 2>"$dir/toy.err" &
    toy_pid=$!
    if ! xsession_gone_within "$toy_pid" "$quit_limit_s"; then
        echo "FAILED: $name: the toy runs on with no display; killed"
        kill -KILL "$toy_pid"
        return
    fi
    wait "$toy_pid"
    local status=$? lines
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
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -screen 1 800x600x24 -nolisten tcp \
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
        return
    fi
    grep -q '^pobo-klimpa: display 1 lies over display 0' "$dir/toy.err" ||
        { echo "FAILED: $name: no line on display 1:"; sed 's/^/    /' "$dir/toy.err"; }
    geometry=$(xwininfo -id "$window" | awk '/Width/{w=$NF} /Height/{h=$NF} END{print w"x"h}')
    if [ "$geometry" = 1280x1024 ]; then
        echo "ok: $name: one line, and the window covers display 0"
    else
        echo "FAILED: $name: the window is ${geometry}, not display 0's 1280x1024"
    fi
    end_toy
}

run_scenario() {
    name=$1
    shift
    dir="$work/$name"
    mkdir -p "$dir"
    (
        toy_pid=""
        trap '[ -n "$toy_pid" ] && kill -KILL $toy_pid 2>/dev/null; xsession_stop "$dir"; wait' EXIT
        "$@"
    ) >"$dir/log" 2>&1 &
}

run_scenario no-display scenario_no_display
run_scenario wayland-fails scenario_wayland_fails
run_scenario other-screen scenario_other_screen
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
