#!/usr/bin/env bash
# A keyboard flood into the live toy: pobo-klimpa runs full screen on a
# virtual X server (Xvfb), bench_key_flood sends it 10,000 key events a
# second for 10 s through XTEST (random letters, digits and arrows, now and
# then Esc; never Ctrl, never y) and prints the toy's resident memory and
# CPU each second and at the end. Then, once the toy has been left alone
# for a while, Esc and y must still end it with status 1 within a few
# seconds (a picture that takes a key per step may want a few tries).
#
#   bash bench/key_flood.sh BUILD_DIR [-- FLOOD OPTIONS]
#
# FLOOD OPTIONS go to bench_key_flood (--rate, --seconds, --seed). The toy
# is muted by default (POBO_FLOOD_AUDIO=disk sends its sound through SDL's
# disk driver into /dev/null, which keeps the sound path running at
# real-time pace). Exit status 0 when the toy lived through the flood and
# answered afterwards, 1 otherwise.
set -u

build_dir=${1:?usage: key_flood.sh BUILD_DIR [-- FLOOD OPTIONS]}
shift
[ $# -gt 0 ] && [ "$1" = "--" ] && shift

toy=$(realpath "$build_dir/pobo-klimpa")
flood=$(realpath "$build_dir/bench/bench_key_flood")
for file in "$toy" "$flood"; do
    [ -x "$file" ] || { echo "key_flood: $file has not been built"; exit 1; }
done
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "key_flood: needs $tool (apt-get install xvfb xauth xdotool)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/session.sh" <<'SESSION'
set -u
toy=$1
flood=$2
work=$3
shift 3
if [ "${POBO_FLOOD_AUDIO:-mute}" = disk ]; then
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null POBO_SDL_REPORT=1 "$toy" 2>"$work/toy.err" &
else
    POBO_SDL_REPORT=1 "$toy" --mute 2>"$work/toy.err" &
fi
pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pobo Klimpa$' | head -1)
[ -n "$window" ] || { echo "key_flood: no window appeared"; kill -KILL $pid; exit 1; }
xdotool windowfocus --sync "$window"
# Past the information screen to the greeting, then the flood.
xdotool key space
sleep 3.5
"$flood" --pid $pid "$@"
flood_status=$?

# Left alone: the toy works through the keys it kept (at most 15) and the
# picture or game the last of them started. Quiet means no CPU time used
# for 2 s in a row; a game still waits for its Esc, so quiet comes within
# 60 s or not at all.
ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat" 2>/dev/null; }
flood_end=$EPOCHREALTIME
last=$(ticks)
still=0
for _ in $(seq 600); do
    sleep 0.1
    now=$(ticks)
    [ -n "$now" ] || break
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
    [ $still -ge 20 ] && break
done
quiet_s=$(awk -v a="$flood_end" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
echo "after the flood: quiet after $quiet_s s; resident $(awk '/^VmRSS:/ { printf "%.1f MB", $2 / 1024 }' "/proc/$pid/status")"

# Esc then y, again until the toy has gone: a picture may still be running
# that takes a key for each of its steps (the ship, one per part) or ends its
# pause on the Esc; each try gives it two more keys.
answered=no
first=$EPOCHREALTIME
for attempt in $(seq 20); do
    start=$EPOCHREALTIME
    xdotool key Escape
    sleep 0.3
    xdotool key y
    for _ in $(seq 25); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    if ! kill -0 $pid 2>/dev/null; then
        answered=yes
        break
    fi
done
if [ $answered = yes ]; then
    wait $pid
    status=$?
    awk -v a="$start" -v f="$first" -v b="$EPOCHREALTIME" -v n="$attempt" -v s="$status" \
        'BEGIN { printf "responsive: Esc y ended it with status %d at try %d, %.2f s after that try'"'"'s Esc (the farewell shows 1 s), %.1f s after the first\n", s, n, b - a, b - f }'
else
    echo "NOT responsive: Esc y 20 times, and the toy still runs; killed"
    kill -KILL $pid
    wait $pid
    status=-1
fi
[ $flood_status -eq 0 ] && [ "$status" = 1 ]
SESSION

echo "Xvfb screen 1280x1024x24; $(nproc) cores; toy full screen, sound: ${POBO_FLOOD_AUDIO:-mute}"
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" "$toy" "$flood" "$work" "$@"
result=$?
echo "--- the toy's report"
grep -v '^CRITICAL: ' "$work/toy.err"
exit $result
