# A PulseAudio server of our own, for the live benchmarks and the fault
# tests to source: `start_private_pulse DIR` starts one with a null sink "bench" at
# 48 kHz (a sound card's pace without a card, and a monitor, bench.monitor,
# that records what it played), the native protocol on a socket in DIR (no
# cookie needed), no D-Bus, its runtime and state folders in DIR too, never
# exiting when idle; it exports PULSE_SERVER and sets private_pulse_pid.
# `stop_private_pulse` ends it. Run as root it warns (a desktop runs it as
# the user) and plays all the same.
private_pulse_pid=

start_private_pulse() {
    local dir=$1
    mkdir -p "$dir/runtime" "$dir/home"
    XDG_RUNTIME_DIR=$dir/runtime HOME=$dir/home PULSE_RUNTIME_PATH=$dir/runtime \
        PULSE_STATE_PATH=$dir/home pulseaudio -n --daemonize=no --system=false \
        --exit-idle-time=-1 --disallow-exit --use-pid-file=false --log-target=stderr \
        -L "module-null-sink sink_name=bench rate=48000 channels=2" \
        -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        2>"$dir/pulse.log" &
    private_pulse_pid=$!
    export PULSE_SERVER=unix:$dir/native
    # Bounded only against a server that never answers (a loaded machine
    # may take seconds to start one).
    for _ in $(seq 600); do
        pactl info >/dev/null 2>&1 && return 0
        kill -0 "$private_pulse_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "PulseAudio did not start:"
    cat "$dir/pulse.log"
    return 1
}

stop_private_pulse() {
    [ -n "$private_pulse_pid" ] || return 0
    kill "$private_pulse_pid" 2>/dev/null
    wait "$private_pulse_pid" 2>/dev/null
    private_pulse_pid=
}
