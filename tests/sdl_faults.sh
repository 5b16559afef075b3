#!/usr/bin/env bash
# pobo-klimpa against the faults of a desktop, each on its own virtual X
# server (Xvfb) with a small window manager (openbox), all at once:
#
#   - no sound device: SDL's audio cannot start (a driver that does not
#     exist), the device cannot be opened (the disk driver writing into a
#     folder that is not there), or the device is gone when the toy opens it
#     again after a quiet spell. The toy plays silently, says so in exactly
#     one line, and still ends with Esc then y (status 1).
#   - the window closed, SIGINT, SIGTERM, SIGHUP, at the greeting and during
#     the Z key's ten-second melody: status 1, the process gone within a
#     second of the signal (no hang; the time is printed: the target is
#     300 ms, which these runs meet on a quiet machine, but a test that
#     shares the machine with others cannot time that), and the sound
#     device's last 100 ms silent: during the melody, the sound stops at the
#     request, not when the process ends. The sound goes through SDL's disk driver,
#     which writes what a sound card would play into a file, at real-time
#     pace.
#     The window is closed the way its close button does it: wmctrl asks
#     the window manager, which sends the toy WM_DELETE_WINDOW (SDL's
#     window-close event and SDL_QUIT). xdotool's windowclose and windowkill
#     are no close request: they destroy the window or cut the toy's X
#     connection, which is the display lost (checked too: the toy ends at
#     once rather than hang).
#   - the window minimised and restored, full screen: the window's pixels
#     before and after are the same. Xvfb keeps nothing of a hidden window,
#     which a second round with the toy stopped shows: its window comes
#     back without the picture until the toy runs on and draws it again.
#
#   bash tests/sdl_faults.sh BUILD_DIR
set -u

build_dir=${1:?usage: sdl_faults.sh BUILD_DIR}
toy=$(realpath "$build_dir/pobo-klimpa" 2>/dev/null)
if [ ! -x "$toy" ]; then
    echo "FAILED: $build_dir/pobo-klimpa has not been built"
    exit 1
fi
for tool in xvfb-run Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: the fault tests need $tool (apt-get install xvfb xauth xdotool)"
        exit 0
    fi
done
for tool in openbox wmctrl xwd xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAILED: the fault tests need $tool: run scripts/install-deps.sh test"
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The greeting waits for a key about 2.6 s after the start: the logo plays
# for 2.2 s, then the information screen takes the first key (a space,
# which shows nothing) and the greeting comes 0.3 s later.
reach_greeting() {
    xdotool key space
    sleep 3.5
}

# Starts a virtual X server and the window manager for one scenario; sets
# DISPLAY. Xvfb picks a free display number itself, so scenarios (and other
# tests) can run side by side.
start_x() {
    local dir=$1
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.err" &
    echo $! >"$dir/pids"
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        sleep 0.05
    done
    if [ ! -s "$dir/display" ]; then
        echo "FAILED: $name: Xvfb did not start: $(cat "$dir/xvfb.err")"
        return 1
    fi
    export DISPLAY=":$(head -1 "$dir/display")"
    openbox --sm-disable >"$dir/openbox.err" 2>&1 &
    echo $! >>"$dir/pids"
    for _ in $(seq 200); do
        wmctrl -m >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "FAILED: $name: openbox did not start on $DISPLAY: $(cat "$dir/openbox.err")"
    return 1
}

# Ends what the scenario started and left running: the toy, if it has not
# been waited for, then the window manager and the X server.
stop_x() {
    [ "$toy_running" = yes ] && kill -KILL $toy_pid 2>/dev/null
    local pid
    for pid in $(cat "$1/pids" 2>/dev/null); do
        kill "$pid" 2>/dev/null
    done
    wait
}

# Starts the toy ($@: its options) with the environment given before the
# call; sets toy_pid and window.
start_toy() {
    "$toy" "$@" 2>"$dir/toy.err" &
    toy_pid=$!
    toy_running=yes
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pobo Klimpa$' | head -1)
    if [ -z "$window" ]; then
        kill -0 $toy_pid 2>/dev/null && echo "    (the toy still runs)" || echo "    (the toy has ended)"
        sed 's/^/    /' "$dir/toy.err"
        return 1
    fi
    xdotool windowfocus --sync "$window"
}

# Has the toy ended within $1 tenths of a second?
ended_within() {
    for _ in $(seq "$1"); do
        kill -0 $toy_pid 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Esc then y, again until the toy has gone (a picture still running may end
# its pause on the Esc and then forget it); sets quit_status.
quit_with_esc_y() {
    for _ in 1 2 3 4 5 6; do
        xdotool key Escape
        sleep 0.6
        xdotool key y
        ended_within 25 && break
    done
    if ! ended_within 1; then
        echo "FAILED: $name: still running after Esc y; killed"
        kill -KILL $toy_pid
    fi
    wait $toy_pid
    quit_status=$?
    toy_running=no
}

# Milliseconds since $1 (an EPOCHREALTIME).
ms_since() {
    awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.0f", (to - from) * 1000 }'
}

# The silent stretch at the end of the disk driver's file, in ms, and the
# loudest sample before it: "TAIL_MS PEAK". The host opens the device as
# 32-bit floats, native byte order, one channel, at the rate its report
# names; SDL's disk driver writes that format as it stands. A sample under
# -100 dBFS counts as silent.
silent_tail() {
    local file=$1 rate_hz=$2
    od -An -v -tf4 -w4 "$file" | awk -v rate="$rate_hz" '
        { v = $1 + 0; if (v < 0) v = -v; n++; if (v > 1e-5) { last = n; if (v > peak) peak = v } }
        END { printf "%.0f %.3f\n", (n - last) * 1000 / rate, peak + 0 }'
}

# --- the scenarios: each prints "ok: ..." and "FAILED: ..." lines --------------

# No sound device: $1 says which fault.
scenario_no_sound() {
    local fault=$1 notices notice="^pobo-klimpa: no sound device, playing silently: "
    case $fault in
    no-driver)
        export SDL_AUDIODRIVER=no-such-driver
        ;;
    no-device)
        export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/no-such-folder/sound.raw"
        ;;
    device-gone)
        mkdir "$dir/sound"
        export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/sound/sound.raw"
        notice="^pobo-klimpa: the sound device is gone, playing silently: "
        ;;
    esac
    start_toy --window || { echo "FAILED: $name: no window appeared"; return; }
    reach_greeting
    if [ "$fault" = device-gone ]; then
        # The device is closed after 3 s without sound (the logo's tune
        # ended at 2.2 s); then its file can no longer be made, and the
        # E key's chirp opens it again.
        sleep 2.5
        [ -s "$dir/sound/sound.raw" ] || echo "FAILED: $name: the device wrote nothing before it went"
        rm -rf "$dir/sound"
    fi
    # E plays a rising chirp and is done in 1.2 s; 2 a tune of 2.3 s.
    xdotool key e
    sleep 1.6
    xdotool key 2
    sleep 2.6
    quit_with_esc_y
    notices=$(grep -c 'playing silently' "$dir/toy.err")
    if [ "$quit_status" -eq 1 ] && [ "$notices" -eq 1 ] && grep -q "$notice" "$dir/toy.err"; then
        echo "ok: $name: played silently, said so once, ended by Esc y with status 1"
    else
        echo "FAILED: $name: Esc y gave status $quit_status; $notices notice lines, wanted one: $notice"
    fi
    grep -v '^CRITICAL: ' "$dir/toy.err" | sed 's/^/    /'
}

# Ends the toy by $1 (INT, TERM, HUP or close) at the greeting or during a
# tune ($2).
scenario_quit() {
    local how=$1 when=$2 start elapsed_ms status
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/sound.raw" POBO_SDL_REPORT=1
    start_toy --window || { echo "FAILED: $name: no window appeared"; return; }
    reach_greeting
    if [ "$when" = tune ]; then
        # The Z key's melody sounds without a break for ten seconds.
        xdotool key z
        sleep 1.5
    fi
    start=$EPOCHREALTIME
    if [ "$how" = close ]; then
        wmctrl -i -c "$window"
    else
        kill -"$how" $toy_pid
    fi
    # A watchdog, so that a toy that will not go cannot hold up the test.
    (
        trap 'kill $sleeper 2>/dev/null; exit 0' TERM
        sleep 5 &
        sleeper=$!
        wait $sleeper
        kill -KILL $toy_pid 2>/dev/null && echo "FAILED: $name: still running 5 s later; killed"
    ) &
    local watchdog=$!
    wait $toy_pid
    status=$?
    elapsed_ms=$(ms_since "$start")
    toy_running=no
    kill $watchdog 2>/dev/null
    local rate_hz tail_ms peak
    rate_hz=$(sed -n 's/^audio: driver disk, \([0-9]*\) Hz.*/\1/p' "$dir/toy.err")
    read -r tail_ms peak < <(silent_tail "$dir/sound.raw" "${rate_hz:-48000}")
    local line="$name: status $status, gone ${elapsed_ms} ms after the request, last ${tail_ms} ms of sound silent (loudest sample before: $peak)"
    if [ "$status" -eq 1 ] && [ "$elapsed_ms" -le 1000 ] && [ "$tail_ms" -ge 100 ]; then
        echo "ok: $line"
        [ "$elapsed_ms" -le 300 ] || echo "note: $name: slower than the 300 ms target"
    else
        echo "FAILED: $line"
        sed 's/^/    /' "$dir/toy.err"
    fi
    if [ "$when" = tune ] && awk -v p="$peak" 'BEGIN { exit !(p < 0.01) }'; then
        echo "FAILED: $name: the melody was not sounding before the request"
    fi
}

# The display lost: the toy's X connection cut.
scenario_display_lost() {
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
    start_toy --window || { echo "FAILED: $name: no window appeared"; return; }
    reach_greeting
    local start status
    start=$EPOCHREALTIME
    xdotool windowkill "$window"
    if ended_within 20; then
        wait $toy_pid
        status=$?
        toy_running=no
        echo "ok: $name: ended $(ms_since "$start") ms after its X connection was cut, status $status"
    else
        echo "FAILED: $name: still running 2 s after its X connection was cut; killed"
        kill -KILL $toy_pid
    fi
}

# Minimised and restored, full screen.
scenario_minimise() {
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
    start_toy || { echo "FAILED: $name: no window appeared"; return; }
    reach_greeting
    xwd -silent -id "$window" >"$dir/before.xwd"
    xwd -silent -root >"$dir/root-before.xwd"
    xdotool windowminimize --sync "$window"
    sleep 0.3
    xprop -id "$window" WM_STATE | grep -q 'window state: Iconic' ||
        echo "FAILED: $name: the window manager did not minimise the window"
    xwd -silent -root >"$dir/root-minimised.xwd"
    cmp -s "$dir/root-before.xwd" "$dir/root-minimised.xwd" &&
        echo "FAILED: $name: the screen looks the same with the window minimised"
    xdotool windowactivate --sync "$window" 2>/dev/null
    sleep 0.5
    xwd -silent -id "$window" >"$dir/after.xwd"
    if cmp -s "$dir/before.xwd" "$dir/after.xwd"; then
        echo "ok: $name: minimised and restored, the window shows the greeting as before"
    else
        echo "FAILED: $name: the window does not show what it showed before it was minimised"
    fi

    # Again with the toy stopped: what comes back is the X server's doing.
    kill -STOP $toy_pid
    xdotool windowminimize --sync "$window"
    sleep 0.3
    xdotool windowactivate --sync "$window" 2>/dev/null
    sleep 0.3
    xwd -silent -id "$window" >"$dir/stopped.xwd"
    kill -CONT $toy_pid
    sleep 0.5
    xwd -silent -id "$window" >"$dir/redrawn.xwd"
    if cmp -s "$dir/before.xwd" "$dir/stopped.xwd"; then
        echo "note: $name: this X server kept the hidden window's pixels, so the toy's redraw is untested"
    fi
    if cmp -s "$dir/before.xwd" "$dir/redrawn.xwd"; then
        echo "ok: $name: restored while stopped, then redrawn by the toy as before"
    else
        echo "FAILED: $name: after a restore while stopped the toy did not draw its screen again"
    fi
    quit_with_esc_y
    [ "$quit_status" -eq 1 ] || echo "FAILED: $name: afterwards Esc y gave status $quit_status"
}

run_scenario() {
    name=$1
    shift
    dir="$work/$name"
    toy_running=no
    mkdir -p "$dir"
    (
        trap 'stop_x "$dir"' EXIT
        start_x "$dir" && "$@"
    ) >"$dir/log" 2>&1 &
}

started=$EPOCHREALTIME
run_scenario no-sound-driver scenario_no_sound no-driver
run_scenario no-sound-device scenario_no_sound no-device
run_scenario sound-device-gone scenario_no_sound device-gone
for when in greeting tune; do
    for how in INT TERM HUP close; do
        run_scenario "$how-$when" scenario_quit "$how" "$when"
    done
done
run_scenario display-lost scenario_display_lost
run_scenario minimise scenario_minimise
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
echo "all scenarios took $(ms_since "$started") ms"
[ $failures -eq 0 ] || exit 1
echo "PASSED"
