#!/usr/bin/env bash
# Idle CPU of pobo-klimpa waiting at the greeting: the toy runs full screen
# on a virtual X server, a key takes it past the information screen, and
# after it settles its CPU time (utime + stime from /proc/PID/stat) is
# sampled over 10 s. Prints the share of one core (target: under 0.5%) and
# the resident memory. Run once muted, once with SDL's disk audio driver,
# which keeps the sound path running at real-time pace, and, where
# pulseaudio is installed, once playing to a PulseAudio server of its own
# (tests/lib/private_pulse.sh), as on a desktop.
#
#   bash bench/idle_cpu.sh BUILD_DIR [SECONDS]
set -u

build_dir=${1:?usage: idle_cpu.sh BUILD_DIR [SECONDS]}
seconds=${2:-10}
toy=$(realpath "$build_dir/pobo-klimpa")
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "idle_cpu: needs $tool"; exit 1; }
done
work=$(mktemp -d)
# shellcheck source=tests/lib/private_pulse.sh
. "$(dirname "$0")/../tests/lib/private_pulse.sh"
trap 'stop_private_pulse; rm -rf "$work"' EXIT

cat >"$work/session.sh" <<'SESSION'
set -u
toy=$1
seconds=$2
label=$3
audio=$4
if [ "$audio" = mute ]; then
    "$toy" --mute 2>/dev/null &
elif [ "$audio" = pulse ]; then
    SDL_AUDIODRIVER=pulseaudio "$toy" 2>/dev/null &
else
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$toy" 2>/dev/null &
fi
pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pobo Klimpa$' | head -1)
[ -n "$window" ] || { echo "$label: no window"; kill -KILL $pid; exit 1; }
xdotool windowfocus --sync "$window"
# The information screen takes the first key (a space shows nothing); the
# greeting then waits for the next.
xdotool key space
sleep 6
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
start=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks)
end=$(date +%s.%N)
rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
kill -TERM $pid
wait $pid
awk -v label="$label" -v d="$((t1 - t0))" -v hz="$hz" -v s="$start" -v e="$end" -v rss="$rss_kb" \
    'BEGIN { printf "%-28s idle CPU %.2f%% of a core over %.1f s (%d ticks), resident %.1f MB\n",
             label, 100 * d / hz / (e - s), e - s, d, rss / 1024 }'
SESSION

run() {
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" "$toy" "$seconds" "$@"
}
run "full screen, --mute" mute
run "full screen, disk audio" disk
if command -v pulseaudio >/dev/null && start_private_pulse "$work/pulse"; then
    run "full screen, PulseAudio" pulse
fi
