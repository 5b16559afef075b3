#!/usr/bin/env bash
# Key to changed pixels on Wayland (headless sway, pixman) beside the same
# figure on X11 (Xvfb with openbox), in the same run: the toy full screen at
# its greeting, 30 keys each (. and , in turn, never the same key twice),
# each the time from the key sent to the first screen grab that differs
# from the grab before it: to the start of that grab (the pixels changed
# before it ended, so this is low by up to one grab) and to its end (high by
# up to one grab). Printed as median and 95th percentile in ms, beside the
# floor: the time one screen grab takes (grim on sway, xwd on X11), which
# bounds how finely the method can see. A benchmark: it prints figures and
# asserts nothing.
#
#   bash bench/wayland_latency.sh BUILD_DIR [KEYS]
set -u
source_dir=$(cd "$(dirname "$0")/.." && pwd)
. "$source_dir/tests/lib/xsession.sh"
. "$source_dir/tests/lib/sway_session.sh"

build_dir=$(realpath "${1:?usage: wayland_latency.sh BUILD_DIR [KEYS]}")
keys=${2:-30}
toy=$build_dir/pobo-klimpa
keyboard=$build_dir/pobo-wayland-keyboard
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

now_ms() { awk -v t="$EPOCHREALTIME" 'BEGIN { printf "%.1f", t * 1000 }'; }

# Median and 95th percentile of the numbers on stdin.
summary() {
    sort -n | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "no figures"; exit }
        printf "%.1f / %.1f ms (%d keys)", v[int((NR + 1) / 2)], v[int(NR * 0.95 + 0.5)], NR }'
}

# Measures with grab command $1 (writes the screen to file $2) and key
# command $3 (types key $4: period or comma); prints one figure per key,
# and the grab times into $5.
measure() {
    local grab=$1 file=$2 send=$3 grab_times=$5 i key start end
    for i in $(seq "$keys"); do
        key=period
        [ $((i % 2)) -eq 0 ] && key=comma
        # The screen still for two grabs in a row.
        $grab "$file.a"
        until $grab "$file.b" && cmp -s "$file.a" "$file.b"; do mv "$file.b" "$file.a"; done
        start=$(now_ms)
        $send "$key"
        local before_grab
        while :; do
            before_grab=$(now_ms)
            $grab "$file.c"
            end=$(now_ms)
            echo "$before_grab $end" | awk '{ print $2 - $1 }' >>"$grab_times"
            cmp -s "$file.a" "$file.c" || break
        done
        echo "$start $before_grab $end" | awk '{ print $2 - $1, $3 - $1 }'
        sleep 0.3
    done
}

# --- Wayland: sway ----------------------------------------------------------
sway_grab() { sway_run grim -t ppm "$sway_dir/home/grab.ppm" && cp "$sway_dir/home/grab.ppm" "$1"; }
sway_send() { [ "$1" = period ] && sway_key key 52 || sway_key key 51; }
wayland_run() {
    sway_start "$work/sway" 1280x960 "$keyboard" </dev/null || return 1
    cat >"$sway_dir/toy.sh" <<EOF
#!/bin/bash
exec env SDL_AUDIODRIVER=dummy '$toy' 2>'$sway_dir/home/toy.err'
EOF
    chmod 755 "$sway_dir/toy.sh"
    sway_command
    "${sway_cmd[@]}" "$sway_dir/toy.sh" &
    local toy_pid=$!
    xsession_wait_for sway_has_window '"app_id": "pobo-klimpa"' || return 1
    sleep 4          # the logo, then the information screen
    sway_key key 51  # the information screen takes it; the greeting follows
    sleep 3
    measure sway_grab "$work/w" sway_send "" "$work/wayland-grabs" >"$work/wayland-keys"
    kill "$toy_pid"
    wait "$toy_pid" 2>/dev/null
    sway_stop
    return 0
}

# --- X11: Xvfb and openbox --------------------------------------------------
x11_grab() { xwd -root -silent >"$1"; }
x11_send() { xdotool key "$1"; }
x11_run() {
    mkdir -p "$work/x11"
    xsession_start "$work/x11" || return 1
    SDL_AUDIODRIVER=dummy "$toy" 2>"$work/x11/toy.err" &
    local toy_pid=$!
    xsession_toy_window "$toy_pid" >/dev/null || return 1
    sleep 4
    xdotool key comma
    sleep 3
    measure x11_grab "$work/x" x11_send "" "$work/x11-grabs" >"$work/x11-keys"
    kill "$toy_pid"
    wait "$toy_pid" 2>/dev/null
    xsession_stop "$work/x11"
    return 0
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
wayland_run || echo "the Wayland run failed"
x11_run || echo "the X11 run failed"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
for run in wayland:"sway (Wayland)" x11:"X11 (Xvfb)"; do
    file=${run%%:*}
    what=${run#*:}
    printf '%-44s %s\n' "$what, key to the grab that saw it start" "$(cut -d' ' -f1 "$work/$file-keys" | summary)"
    printf '%-44s %s\n' "$what, key to the grab that saw it end" "$(cut -d' ' -f2 "$work/$file-keys" | summary)"
    printf '%-44s %s\n' "  floor: one screen grab" "$(summary <"$work/$file-grabs")"
done
