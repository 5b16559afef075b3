#!/usr/bin/env bash
# Live figures of the desktop toy: runs bench_live_latency on a virtual X
# server (Xvfb), which starts pobo-klimpa full screen, types on it and
# watches its pixels, and prints key latency, start-up, memory, CPU and
# exit figures (see bench/live_latency.cpp for what each one is).
#
#   bash bench/live_perf.sh BUILD_DIR [SCREEN] [-- BENCH OPTIONS]
#
# SCREEN is the virtual screen, default 1280x1024 (the 640x480 picture is
# shown twice its size). The sound goes to a PulseAudio server of the
# script's own (started here, with a null sink: a sound card's pace without
# a card, and a monitor to record what it played), as on a desktop;
# POBO_LIVE_AUDIO=pipewire sends it to a PipeWire server of the script's
# own instead (pipewire, pipewire-pulse and wireplumber on a session bus of
# their own, the same null sink, the graph in quanta of 256 frames or
# POBO_PIPEWIRE_QUANTUM; see tests/lib/private_pipewire.sh);
# POBO_LIVE_AUDIO=disk sends it through SDL's disk driver into /dev/null
# instead, and POBO_LIVE_AUDIO=mute runs the toy with --mute. With
# a sound server the sound is timed first: key to sound at the piano (with the
# device busy and after 10 s of quiet) beside a reference client that
# plays a click on a key into the same sink with the same buffer, and the
# start-up tune's changes against its own rhythm.
# The toy's own report (POBO_SDL_REPORT) follows the figures
# (POBO_LIVE_SOUND_ONLY=1 ends there); then ten
# start-ups in full screen and ten in a window, each timed from exec to the
# first frame of the logo, with the toy's own start-up times; last, how long
# the process takes to start and end with --version (the floor of every
# start-up).
#
# Needs xvfb (xvfb-run), pulseaudio and pulseaudio-utils (or pipewire, pipewire-pulse,
# wireplumber, dbus and pulseaudio-utils), and bench_live_latency built
# (libx11-dev, libxtst-dev, libxext-dev, libpulse-dev).
set -u

build_dir=${1:?usage: live_perf.sh BUILD_DIR [SCREEN] [-- BENCH OPTIONS]}
shift
screen=1280x1024
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    screen=$1
    shift
fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift

toy=$(realpath "$build_dir/pobo-klimpa")
bench=$(realpath "$build_dir/bench/bench_live_latency")
for file in "$toy" "$bench"; do
    [ -x "$file" ] || { echo "live_perf: $file has not been built"; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "live_perf: needs xvfb-run (apt-get install xvfb xauth)"; exit 1; }

report=$(mktemp)
pulse_dir=$(mktemp -d)
# shellcheck source=tests/lib/private_pulse.sh
. "$(dirname "$0")/../tests/lib/private_pulse.sh"
# shellcheck source=tests/lib/private_pipewire.sh
. "$(dirname "$0")/../tests/lib/private_pipewire.sh"
trap 'stop_private_pulse; stop_private_pipewire; rm -rf "$report" "$pulse_dir"' EXIT

toy_options=()
audio=${POBO_LIVE_AUDIO:-pulse}
if [ "$audio" = mute ]; then
    toy_options+=(--mute)
    echo "sound: --mute"
elif [ "$audio" = disk ]; then
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
    echo "sound: SDL disk driver into /dev/null"
elif [ "$audio" = pipewire ]; then
    for tool in pipewire pipewire-pulse wireplumber dbus-daemon pactl pw-metadata; do
        command -v $tool >/dev/null || { echo "live_perf: needs $tool (apt-get install pipewire pipewire-pulse wireplumber dbus pulseaudio-utils)"; exit 1; }
    done
    start_private_pipewire "$pulse_dir" || exit 1
    export SDL_AUDIODRIVER=pulseaudio
    echo "sound: PipeWire $(pipewire --version | sed -n 's/.*libpipewire //p' | head -1) through pipewire-pulse, null sink at 48 kHz, quantum ${POBO_PIPEWIRE_QUANTUM:-256} frames"
else
    command -v pulseaudio >/dev/null || { echo "live_perf: needs pulseaudio (or POBO_LIVE_AUDIO=disk)"; exit 1; }
    start_private_pulse "$pulse_dir" || exit 1
    export SDL_AUDIODRIVER=pulseaudio
    echo "sound: PulseAudio $(pulseaudio --version | awk '{print $2}'), null sink at 48 kHz"
fi
echo "Xvfb screen: ${screen}x24; $(nproc) cores; $(uname -r); load average $(cut -d' ' -f1-3 /proc/loadavg)"

# Runs bench_live_latency with the given options on a fresh virtual X
# server; the toy's stderr (its own report at the end) goes to $report.
on_xvfb() {
    POBO_SDL_REPORT=1 xvfb-run -a -s "-screen 0 ${screen}x24" \
        bash -c 'bench=$1; report=$2; shift 2; exec "$bench" "$@" 2>>"$report"' \
        _ "$bench" "$report" "$@"
}

status=0
if [ "$audio" = pulse ] || [ "$audio" = pipewire ]; then
    echo "--- sound"
    tones=$pulse_dir/tones.csv
    printf 'idle\n' | "$build_dir/pobo-replay" --tones "$tones" - >/dev/null
    on_xvfb --sound bench.monitor --tune "$tones" "$@" "$toy" "${toy_options[@]}" || status=1
    echo "--- the toy's report (sound run)"
    grep -v '^CRITICAL' "$report"
    : >"$report"
    [ "${POBO_LIVE_SOUND_ONLY:-0}" = 1 ] && exit $status
    echo "--- the rest, load average $(cut -d' ' -f1-3 /proc/loadavg)"
fi

on_xvfb "$@" "$toy" "${toy_options[@]}" || status=1
echo "--- the toy's report"
grep -v '^CRITICAL' "$report"
: >"$report"

# Start-up alone, twenty times in full screen and ten in a window.
echo "--- start-ups, load average $(cut -d' ' -f1-3 /proc/loadavg)"
on_xvfb --start-ups 20 "$toy" "${toy_options[@]}" || status=1
on_xvfb --start-ups 10 "$toy" --window "${toy_options[@]}" || status=1
grep '^host:' "$report" | sed 's/; [0-9]* frames.*//'
: >"$report"

# The program's clock's wait for the sound device at the first note, in
# ten starts, each let run 1.5 s past its logo (the toy's own report: when
# the device first called back, and whether the clock's wait ended with
# it or at its bound): with the sink idle, and then awake, its monitor
# recorded, as a desktop's sink is while anything plays. PulseAudio's idle
# null sink renders in blocks of 2 s and takes a new stream only at the end
# of one; PipeWire's is kept running (see private_pipewire.sh).
clock_waits() {
    on_xvfb --start-ups 10 --after-logo 1500 "$toy" "${toy_options[@]}" >/dev/null || status=1
    grep -oE "(first callback [^;]*|no callback came); (the program's clock waited [^;]*|the first sound did not wait)" "$report"
    : >"$report"
}
if [ "$audio" = pulse ] || [ "$audio" = pipewire ]; then
    echo "--- the clock's wait for the sound device at the start, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    clock_waits
    if [ "$audio" = pulse ]; then
        echo "--- the same, the sink's monitor recorded, load average $(cut -d' ' -f1-3 /proc/loadavg)"
        parec --latency-msec=1 -d bench.monitor >/dev/null 2>&1 &
        recording=$!
        sleep 1
        clock_waits
        kill "$recording"
        wait "$recording" 2>/dev/null
    fi
fi

# The part of every start-up that is only the system's: exec to the exit of
# `pobo-klimpa --version`, which loads SDL and the libraries it links to
# and ends before SDL starts.
times=()
for _ in $(seq 20); do
    start=$EPOCHREALTIME
    "$toy" --version >/dev/null
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
done
printf '%s\n' "${times[@]}" | sort -n |
    awk '{ t[NR] = $1 } END { printf "exec to the exit of --version       median %.1f ms, min %.1f ms, max %.1f ms over %d runs (%d libraries)\n", (t[int((NR + 1) / 2)] + t[int(NR / 2) + 1]) / 2, t[1], t[NR], NR, libs }' \
        libs="$(ldd "$toy" | grep -c '=>')"
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
