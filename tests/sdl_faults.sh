#!/usr/bin/env bash
# pobo-klimpa against the faults of a desktop, each on its own virtual X
# server (Xvfb) with a small window manager (openbox), all at once:
#
#   - no sound device: SDL's audio cannot start (a driver that does not
#     exist), the device cannot be opened (the disk driver writing into a
#     folder that is not there), or the device goes with its sound server
#     while the toy plays (a PulseAudio server of the test's own, stopped at
#     the greeting). The toy plays silently, says so in exactly one line, and
#     still ends with Esc then y (status 1).
#   - the window closed, SIGINT, SIGTERM, SIGHUP, at the greeting and during
#     the Z key's ten-second melody: status 1, the process gone, and the
#     sound silent at its end. "Gone" is within 10 s (30 s under the
#     sanitizers): a hang, not speed, is what this catches; the time is
#     printed, and the 300 ms exit target is the benchmarks'
#     (bench/live_perf.sh, docs/performance.md). During the melody the
#     sound must stop at the request, not when the process ends: the melody
#     has no break, so a toy that fell silent only by ending would leave no
#     silence at the end of the sound; one that stops at the request plays
#     silence through its 150 ms of grace. At least 20 ms (four device
#     buffers) of that must be there: on a busy machine the sound thread
#     writes less of the grace than on a quiet one. The sound goes through
#     SDL's disk driver, which writes what a sound card would play into a
#     file, at real-time pace.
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
# Every wait is for an event (the server, the window manager, the window,
# the sound, the process gone), bounded only against hangs
# (tests/lib/xsession.sh).
#
#   bash tests/sdl_faults.sh BUILD_DIR
set -u
. "$(dirname "$0")/lib/xsession.sh"
. "$(dirname "$0")/lib/private_pulse.sh"
. "$(dirname "$0")/lib/scenarios.sh"

build_dir=${1:?usage: sdl_faults.sh BUILD_DIR}
find_toy "$build_dir"
skip_without_tools "the fault tests need" "apt-get install xvfb xauth xdotool" xvfb-run Xvfb xdotool
need_tools fault openbox wmctrl xwd xprop xdpyinfo
scenarios_begin "$build_dir"

# The greeting waits for a key about 2.6 s after the start: the logo plays
# for 2.2 s, then the information screen takes the first key (a space,
# which shows nothing) and the greeting comes 0.3 s later.
reach_greeting() {
    xdotool key space
    sleep 3.5
}

# Starts the toy ($@: its options) with the environment given before the
# call; sets toy_pid and window.
start_toy() {
    "$toy" "$@" 2>"$dir/toy.err" &
    toy_pid=$!
    if ! window=$(xsession_toy_window $toy_pid); then
        kill -0 $toy_pid 2>/dev/null && echo "    (the toy still runs after ${xsession_bound_s} s)" ||
            echo "    (the toy has ended)"
        sed 's/^/    /' "$dir/toy.err"
        return 1
    fi
    xdotool windowfocus --sync "$window"
}

# Esc then y (tests/lib/scenarios.sh); sets toy_status.
esc_y() {
    quit_with_esc_y "xdotool key Escape" "xdotool key y"
}

# Milliseconds since $1 (an EPOCHREALTIME).
ms_since() {
    awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.0f", (to - from) * 1000 }'
}

# Is the sound at the end of the disk driver's file $1 (32-bit floats, see
# below) sounding: a sample of its last 4800 louder than -40 dBFS?
sounding() {
    tail -c 19200 "$1" 2>/dev/null | od -An -v -tf4 -w4 |
        awk '{ v = $1 + 0; if (v < 0) v = -v; if (v > 0.01) loud = 1 } END { exit !loud }'
}

# Has the window manager minimised the window?
iconic() {
    xprop -id "$window" WM_STATE | grep -q 'window state: Iconic'
}

# Does the window show picture $1 now? (A window not yet mapped again
# cannot be read: not yet.)
shows() {
    xwd -silent -id "$window" >"$dir/now.xwd" 2>/dev/null && cmp -s "$1" "$dir/now.xwd"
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
        # A sound server of the test's own, stopped while the toy plays: the
        # device stays open through quiet, so it goes only with its server.
        start_private_pulse "$dir/pulse" || { echo "FAILED: $name: no sound server to take away"; return; }
        trap 'stop_private_pulse; scenario_end' EXIT
        export SDL_AUDIODRIVER=pulseaudio
        notice="^pobo-klimpa: the sound device is gone, playing silently: "
        ;;
    esac
    start_toy --window || { echo "FAILED: $name: no window appeared"; return; }
    reach_greeting
    if [ "$fault" = device-gone ]; then
        # The logo's tune played on the server's sink; then the server goes,
        # and the E key's chirp finds the device gone and no other to open.
        pactl list short sink-inputs | grep -q . ||
            echo "FAILED: $name: the toy had no stream on the sound server"
        # The toy asks the server to hold 10 ms (PULSE_LATENCY_MSEC), and
        # the server sets its sink's latency to a quarter of what the stream
        # asks: 2.5 ms. SDL's own 5.3 ms gave 1.3 ms, and the stream ran dry
        # whenever the toy's sound thread was woken 3 ms late.
        local configured_us
        configured_us=$(LC_ALL=C pactl list sinks | sed -n 's/.*Latency: .*configured \([0-9]*\) usec.*/\1/p' | head -1)
        [ "${configured_us:-0}" -ge 2000 ] ||
            echo "FAILED: $name: the sink's latency is set to ${configured_us:-nothing} us, wanted 2500 (10 ms asked for)"
        stop_private_pulse
    fi
    # E plays a rising chirp and is done in 1.2 s; 2 a tune of 2.3 s.
    xdotool key e
    sleep 1.6
    xdotool key 2
    sleep 2.6
    xsession_wait_for grep -q 'playing silently' "$dir/toy.err"
    esc_y
    notices=$(grep -c 'playing silently' "$dir/toy.err")
    if [ "$toy_status" -eq 1 ] && [ "$notices" -eq 1 ] && grep -q "$notice" "$dir/toy.err"; then
        echo "ok: $name: played silently, said so once, ended by Esc y with status 1"
    else
        echo "FAILED: $name: Esc y gave status $toy_status; $notices notice lines, wanted one: $notice"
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
        # The Z key's melody sounds without a break for ten seconds; a z
        # typed before the greeting was shown is forgotten, so it is typed
        # again until the melody sounds (a second z while it plays does
        # nothing).
        local asked=$EPOCHREALTIME typed=$EPOCHREALTIME
        xdotool key z
        until sounding "$dir/sound.raw"; do
            if [ "$(xsession_seconds_since "$asked")" -ge "$xsession_bound_s" ]; then
                echo "FAILED: $name: z never started the melody"
                break
            fi
            if [ "$(xsession_seconds_since "$typed")" -ge 2 ]; then
                xdotool key z
                typed=$EPOCHREALTIME
            fi
            sleep 0.1
        done
        sleep 0.5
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
        sleep $((quit_limit_s + 5)) &
        sleeper=$!
        wait $sleeper
        kill -KILL $toy_pid 2>/dev/null &&
            echo "FAILED: $name: still running $((quit_limit_s + 5)) s later; killed"
    ) &
    local watchdog=$!
    wait $toy_pid
    status=$?
    elapsed_ms=$(ms_since "$start")
    kill $watchdog 2>/dev/null
    local rate_hz tail_ms peak
    rate_hz=$(sed -n 's/^audio: driver disk, \([0-9]*\) Hz.*/\1/p' "$dir/toy.err")
    read -r tail_ms peak < <(silent_tail "$dir/sound.raw" "${rate_hz:-48000}")
    local line="$name: status $status, gone ${elapsed_ms} ms after the request, last ${tail_ms} ms of sound silent (loudest sample before: $peak)"
    if [ "$status" -eq 1 ] && [ "$elapsed_ms" -le $((quit_limit_s * 1000)) ] && [ "$tail_ms" -ge 20 ]; then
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
    local start
    start=$EPOCHREALTIME
    xdotool windowkill "$window"
    toy_ended "still running $quit_limit_s s after its X connection was cut" &&
        echo "ok: $name: ended $(ms_since "$start") ms after its X connection was cut, status $toy_status"
}

# Minimised and restored, full screen.
scenario_minimise() {
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
    start_toy || { echo "FAILED: $name: no window appeared"; return; }
    reach_greeting
    xsession_grab_still "$window" "$dir/before.xwd"
    xwd -silent -root >"$dir/root-before.xwd"
    xdotool windowminimize --sync "$window"
    xsession_wait_for iconic ||
        echo "FAILED: $name: the window manager did not minimise the window"
    xwd -silent -root >"$dir/root-minimised.xwd"
    cmp -s "$dir/root-before.xwd" "$dir/root-minimised.xwd" &&
        echo "FAILED: $name: the screen looks the same with the window minimised"
    xdotool windowactivate --sync "$window" 2>/dev/null
    if xsession_wait_for shows "$dir/before.xwd"; then
        echo "ok: $name: minimised and restored, the window shows the greeting as before"
    else
        echo "FAILED: $name: the window does not show what it showed before it was minimised"
    fi

    # Again with the toy stopped: what comes back is the X server's doing.
    kill -STOP $toy_pid
    xdotool windowminimize --sync "$window"
    xsession_wait_for iconic
    xdotool windowactivate --sync "$window" 2>/dev/null
    sleep 0.3
    xwd -silent -id "$window" >"$dir/stopped.xwd"
    kill -CONT $toy_pid
    if cmp -s "$dir/before.xwd" "$dir/stopped.xwd"; then
        echo "note: $name: this X server kept the hidden window's pixels, so the toy's redraw is untested"
    fi
    if xsession_wait_for shows "$dir/before.xwd"; then
        echo "ok: $name: restored while stopped, then redrawn by the toy as before"
    else
        echo "FAILED: $name: after a restore while stopped the toy did not draw its screen again"
    fi
    esc_y
    [ "$toy_status" -eq 1 ] || echo "FAILED: $name: afterwards Esc y gave status $toy_status"
}

started=$EPOCHREALTIME
run_scenario no-sound-driver in_xsession scenario_no_sound no-driver
run_scenario no-sound-device in_xsession scenario_no_sound no-device
run_scenario sound-device-gone in_xsession scenario_no_sound device-gone
for when in greeting tune; do
    for how in INT TERM HUP close; do
        run_scenario "$how-$when" in_xsession scenario_quit "$how" "$when"
    done
done
run_scenario display-lost in_xsession scenario_display_lost
run_scenario minimise in_xsession scenario_minimise
scenario_logs
echo "all scenarios took $(ms_since "$started") ms"
scenarios_verdict
