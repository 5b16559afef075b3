# A PipeWire sound server of our own, speaking PulseAudio's protocol as a
# desktop's does, for the live benchmark to source beside
# private_pulse.sh: `start_private_pipewire DIR` starts a session bus
# (wireplumber needs one), pipewire, wireplumber and pipewire-pulse, all
# with their runtime, state and configuration folders in DIR, then makes
# the same null sink "bench" at 48 kHz (its monitor, bench.monitor, records
# what it played), keeps it running with a stream of silence, and exports
# PULSE_SERVER. The graph runs in quanta of
# POBO_PIPEWIRE_QUANTUM frames (default 256, 5.3 ms: PipeWire's own 1024
# frames deliver the monitor's recording 21 ms at a time, too coarse to time
# a sound by). `stop_private_pipewire` ends them all.
private_pipewire_pids=()

start_private_pipewire() {
    local dir=$1
    local quantum=${POBO_PIPEWIRE_QUANTUM:-256}
    mkdir -p "$dir/runtime" "$dir/home" "$dir/config" "$dir/state"
    chmod 700 "$dir/runtime"
    export XDG_RUNTIME_DIR=$dir/runtime HOME=$dir/home XDG_CONFIG_HOME=$dir/config \
        XDG_STATE_HOME=$dir/state PIPEWIRE_RUNTIME_DIR=$dir/runtime
    unset PIPEWIRE_REMOTE
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/runtime/bus" \
        2>"$dir/dbus.log" &
    private_pipewire_pids+=($!)
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/runtime/bus
    pipewire 2>"$dir/pipewire.log" &
    private_pipewire_pids+=($!)
    # Bounded only against a server that never answers (a loaded machine
    # may take seconds to start one).
    local ready=0
    for _ in $(seq 600); do
        [ -S "$dir/runtime/pipewire-0" ] && { ready=1; break; }
        sleep 0.05
    done
    [ $ready = 1 ] || { echo "PipeWire did not start:"; cat "$dir/pipewire.log"; return 1; }
    wireplumber 2>"$dir/wireplumber.log" &
    private_pipewire_pids+=($!)
    pipewire-pulse 2>"$dir/pipewire-pulse.log" &
    private_pipewire_pids+=($!)
    export PULSE_SERVER=unix:$dir/runtime/pulse/native
    ready=0
    for _ in $(seq 600); do
        pactl info >/dev/null 2>&1 && { ready=1; break; }
        sleep 0.05
    done
    [ $ready = 1 ] || { echo "pipewire-pulse did not start:"; cat "$dir/pipewire-pulse.log"; return 1; }
    pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null
    pw-metadata -n settings 0 clock.force-quantum "$quantum" >/dev/null
    pactl load-module module-null-sink sink_name=bench rate=48000 channels=2 >/dev/null || return 1
    pactl set-default-sink bench
    # PipeWire runs a sink only while something plays to it, and its monitor
    # records nothing while it stands still: the recording had gaps, and
    # the sound timed from it was hundreds of ms off. A stream of silence
    # keeps it running, as PulseAudio's null sink runs on its own.
    pacat --playback -d bench --raw --format=s16le --rate=48000 --channels=2 \
        --client-name=silence /dev/zero 2>"$dir/silence.log" &
    private_pipewire_pids+=($!)
}

stop_private_pipewire() {
    local pid
    # The clients first, the bus last.
    for ((i = ${#private_pipewire_pids[@]} - 1; i >= 0; i--)); do
        pid=${private_pipewire_pids[i]}
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    private_pipewire_pids=()
}
