#!/usr/bin/env bash
# pobo-klimpa itself, end to end, in a window on a virtual X server: it
# starts, takes keys, and ends with status 1 by Esc then y and by the quit
# signals; without any display it says why and ends with the graphics
# error's status. Keys are sent with xdotool through the XTEST extension,
# as a keyboard would type them. Each run has an X server and window manager
# of its own (tests/lib/xsession.sh); waits are for events, bounded only
# against hangs.
#
#   bash tests/sdl_end_to_end.sh BUILD_DIR
set -u

build_dir=${1:?usage: sdl_end_to_end.sh BUILD_DIR}
toy="$build_dir/pobo-klimpa"
if grep -q '^POBO_BUILD_SDL:BOOL=OFF' "$build_dir/CMakeCache.txt" 2>/dev/null; then
    echo "SKIPPED: this build leaves out the desktop toy (POBO_BUILD_SDL=OFF)"
    exit 0
fi
if [ ! -x "$toy" ]; then
    echo "FAILED: $toy has not been built"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib/fail.sh
. "$(dirname "$0")/lib/fail.sh"

# --- options, no display needed ----------------------------------------------
"$toy" --version >"$work/version" 2>&1
status=$?
grep -qx 'pobo-klimpa [0-9][0-9.]*' "$work/version" && [ $status -eq 0 ] ||
    fail "--version gave status $status and: $(cat "$work/version")"

"$toy" --no-such-option >"$work/usage" 2>&1
status=$?
[ $status -eq 2 ] && grep -q -- '--window' "$work/usage" ||
    fail "an unknown option gave status $status (2 wanted) and: $(head -3 "$work/usage")"

# --- no display: one line on stderr, then the program's own graphics error ---
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    timeout 20 "$toy" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
grep -q '^pobo-klimpa: no window could be opened: ' "$work/nodisplay.err" ||
    fail "no display: stderr lacks the line saying why: $(cat "$work/nodisplay.err")"
[ $status -eq 255 ] ||
    fail "no display: status $status, wanted 255 (the graphics error's -1; 124 is a hang)"

# --- a virtual X server --------------------------------------------------------------
for tool in Xvfb xdotool openbox wmctrl xdpyinfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: the window tests need $tool (apt-get install xvfb xdotool openbox wmctrl x11-utils)"
        [ $failures -eq 0 ] || exit 1
        exit 0
    fi
done
. "$(dirname "$0")/lib/xsession.sh"

# Runs in its own X session (tests/lib/xsession.sh): starts the toy in a
# window, waits for it, then does what the scenario given as $1 says.
# Prints "status N" at the end.
session() {
    local scenario=$1 pid window
    # The disk driver runs the sound path at real-time pace without a speaker.
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio-$scenario.raw" POBO_SDL_REPORT=1 \
        "$toy" --window 2>"$work/toy-$scenario.err" &
    pid=$!
    if ! window=$(xsession_toy_window $pid); then
        echo "no window appeared"
        kill -KILL $pid 2>/dev/null
        return 1
    fi
    xdotool windowfocus --sync "$window"
    case $scenario in
    keys)
        # The logo plays for 2.2 s; the information screen takes the first
        # key (a space, which shows nothing); the greeting forgets keys
        # typed before it, so wait for it; then a letter's picture.
        xdotool key space
        sleep 4
        xdotool key b
        sleep 3
        # Esc then y, again until the toy has gone: a picture still running
        # may end its pause on the Esc and then forget it.
        for _ in 1 2 3 4 5 6 7 8; do
            xdotool key Escape
            sleep 0.8
            xdotool key y
            xsession_gone_within $pid 4 && break
        done
        ;;
    sigterm | sighup)
        # While the logo's tune plays and no key is read.
        sleep 1
        kill -"${scenario#sig}" $pid
        # A hang, not speed, is what this catches.
        xsession_gone_within $pid 10 || echo "still running 10 s after the signal"
        ;;
    esac
    if ! xsession_gone_within $pid 10; then
        echo "still running; killed"
        kill -KILL $pid 2>/dev/null
    fi
    wait $pid
    echo "status $?"
}

# Side by side, each on its X server of its own.
for scenario in keys sigterm sighup; do
    mkdir -p "$work/x-$scenario"
    (
        trap 'xsession_stop "$work/x-$scenario"' EXIT
        xsession_start "$work/x-$scenario" && session "$scenario"
    ) >"$work/result-$scenario" 2>&1 &
done
wait
for scenario in keys sigterm sighup; do
    result=$(cat "$work/result-$scenario")
    last=$(printf '%s\n' "$result" | tail -1)
    if [ "$last" != "status 1" ]; then
        fail "$scenario: wanted status 1, got: $result"
        cat "$work/toy-$scenario.err" 2>/dev/null
    else
        echo "ok: $scenario ended with status 1"
        sed 's/^/    /' "$work/toy-$scenario.err" 2>/dev/null
    fi
done

[ $failures -eq 0 ] || exit 1
echo "PASSED"
