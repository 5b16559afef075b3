#!/usr/bin/env bash
# pobo-klimpa on a Wayland desktop: sway (wlroots), headless, with
# Xwayland beside it, as an unprivileged user (tests/lib/sway_session.sh).
# Two scenarios, each on a sway of its own, side by side:
#
#   - full screen: the toy starts as a native Wayland window (not through
#     Xwayland, although DISPLAY is set too), full screen; the screen is
#     pobo-replay's picture for the same keys (the information screen,
#     then the greeting after a space), scaled by a whole factor and
#     centred on black; sway's Alt+T binding (it would touch a file) does
#     not fire while the toy is in front, the key going to the toy;
#     `swaymsg kill` on the toy's window (a close request) does not end it:
#     one line says so, and it plays on; Esc then y ends it with status 1.
#   - in a window (--window): the same Alt+T binding fires, and a close
#     request ends the toy.
#
# Keys come from one virtual keyboard for the whole session
# (tests/lib/wayland_keyboard.cpp); grim takes the screen. Every wait is
# for an event (sway, the keyboard, the window, the screen, the file, the
# process gone), bounded only against hangs (tests/lib/xsession.sh).
#
#   bash tests/wayland_sway.sh BUILD_DIR
set -u
. "$(dirname "$0")/lib/xsession.sh"
. "$(dirname "$0")/lib/sway_session.sh"
. "$(dirname "$0")/lib/replay_screen.sh"
. "$(dirname "$0")/lib/scenarios.sh"

build_dir=${1:?usage: wayland_sway.sh BUILD_DIR}
skip_without_toy "$build_dir"
toy=$(realpath "$build_dir/pobo-klimpa" 2>/dev/null)
replay=$(realpath "$build_dir/pobo-replay" 2>/dev/null)
keyboard=$(realpath "$build_dir/pobo-wayland-keyboard" 2>/dev/null)
for program in "$toy" "$replay" "$keyboard"; do
    [ -x "$program" ] || { echo "FAILED: $build_dir has no ${program##*/} built"; exit 1; }
done
need_tools Wayland sway swaymsg grim convert setpriv
scenarios_begin "$build_dir"
# The session's user (nobody, when run by root) reads the toy from here.
chmod 755 "$work"

# The output's size: the frame (640x480, the text screen 640x400) is
# scaled by 2 and has black on every side.
width=1400
height=1000
close_notice='^pobo-klimpa: a close request from the desktop is ignored in full screen'

# Starts the toy in the session with options $@; sets toy_pid and started.
start_toy() {
    {
        echo '#!/bin/bash'
        printf 'exec env SDL_AUDIODRIVER=dummy %q' "$toy"
        [ $# -gt 0 ] && printf ' %q' "$@"
        printf ' 2>%q\n' "$sway_dir/home/toy.err"
    } >"$sway_dir/toy.sh"
    chmod 755 "$sway_dir/toy.sh"
    started=$EPOCHREALTIME
    sway_command
    "${sway_cmd[@]}" "$sway_dir/toy.sh" &
    toy_pid=$!
    if ! xsession_wait_for sway_has_window '"app_id": "pobo-klimpa"'; then
        echo "FAILED: $name: no native Wayland window appeared"
        sed 's/^/    /' "$sway_dir/home/toy.err"
        return 1
    fi
}

# Waits until the screen is one of EXPECTED... (raw RGB); sets matched.
wait_for_screen() { # WHAT EXPECTED...
    local what=$1
    shift
    if xsession_wait_for screen_is_one_of "$@"; then return 0; fi
    convert -size "${width}x${height}" -depth 8 "rgb:$sway_dir/screen.rgb" \
        "$build_dir/wayland_sway-unmatched-$name.png" 2>/dev/null
    echo "FAILED: $name: $what: the screen never showed pobo-replay's picture scaled (last: $build_dir/wayland_sway-unmatched-$name.png)"
    return 1
}
screen_is_one_of() {
    sway_grab_rgb "$sway_dir/screen.rgb" || return 1
    local candidate
    for candidate in "$@"; do
        if cmp -s "$sway_dir/screen.rgb" "$candidate"; then
            matched=$candidate
            return 0
        fi
    done
    return 1
}
screen_differs_from() {
    sway_grab_rgb "$sway_dir/now.rgb" && ! cmp -s "$sway_dir/now.rgb" "$1"
}

# Esc then y (tests/lib/scenarios.sh); checks status 1.
esc_y_ends_toy() {
    quit_with_esc_y "sway_key key 1" "sway_key key 21" || return
    [ "$toy_status" -eq 1 ] && echo "ok: $name: Esc y ended the toy, status 1" ||
        echo "FAILED: $name: Esc y ended the toy with status $toy_status, wanted 1"
}

scenario_full_screen() {
    local info="$work/$name-info.rgb" candidates=() second elapsed
    replay_screen "$replay" 'idle\n' "$info" $width $height || return
    start_toy || return
    if sway_run swaymsg -t get_tree | grep -q '"shell": "xwayland"'; then
        echo "FAILED: $name: the toy runs through Xwayland, not natively"
    fi
    sway_run swaymsg -t get_tree | grep -q '"fullscreen_mode": 1' ||
        echo "FAILED: $name: the toy's window is not full screen"
    wait_for_screen "the information screen" "$info" || return
    # The toy seeds its colours with the second of its clock at which the
    # space arrives: every second it may have been.
    sway_key key 57
    elapsed=$(xsession_seconds_since "$started")
    for second in $(seq 2 $((elapsed + 2))); do
        replay_screen "$replay" "idle\nat $((second * 1000 + 500))\nkey space\nidle\n" \
            "$work/$name-greeting-$second.rgb" $width $height || return
        candidates+=("$work/$name-greeting-$second.rgb")
    done
    wait_for_screen "the greeting" "${candidates[@]}" || return
    echo "ok: $name: native Wayland, full screen; the information screen and the greeting are pobo-replay's, scaled and centred"
    local greeting=$matched

    # Alt+T: sway has taken it once sway_key returns; the toy drew E's
    # picture after it, so a binding would have run by then.
    sway_key alt 20
    sway_key key 18
    xsession_wait_for screen_differs_from "$greeting" ||
        echo "FAILED: $name: the toy did not take the keys after Alt+T"
    if [ -e "$sway_dir/home/alt-t" ]; then
        echo "FAILED: $name: sway's Alt+T binding fired while the toy was in front"
    else
        echo "ok: $name: sway's Alt+T binding did not fire while the toy was in front"
    fi

    sway_run swaymsg '[app_id="pobo-klimpa"] kill' >/dev/null
    if xsession_wait_for grep -q "$close_notice" "$sway_dir/home/toy.err" &&
        sway_grab_rgb "$sway_dir/before-a.rgb" && sway_key key 30 &&
        xsession_wait_for screen_differs_from "$sway_dir/before-a.rgb" &&
        kill -0 "$toy_pid" 2>/dev/null; then
        echo "ok: $name: swaymsg kill did not end the toy; it said so and plays on"
    else
        echo "FAILED: $name: after swaymsg kill the toy did not play on"
        sed 's/^/    /' "$sway_dir/home/toy.err"
        return
    fi
    esc_y_ends_toy
}

scenario_window() {
    start_toy --window || return
    sway_run swaymsg -t get_tree | grep -q '"shell": "xwayland"' &&
        echo "FAILED: $name: the toy runs through Xwayland, not natively"
    sway_key alt 20
    if xsession_wait_for test -e "$sway_dir/home/alt-t"; then
        echo "ok: $name: in a window sway's Alt+T binding fires"
    else
        echo "FAILED: $name: in a window sway's Alt+T binding never fired"
    fi
    sway_run swaymsg '[app_id="pobo-klimpa"] kill' >/dev/null
    toy_ended "in a window swaymsg kill did not end the toy" &&
        echo "ok: $name: in a window swaymsg kill ended the toy, status $toy_status"
}

# Runs COMMAND... once the scenario's sway has started, with an Alt+T
# binding that touches a file.
in_sway() {
    sway_start "$dir" "${width}x${height}" "$keyboard" <<EOF && "$@"
bindsym Mod1+t exec touch '$dir/home/alt-t'
EOF
}
scenario_stop() {
    sway_stop
}

rm -f "$build_dir"/wayland_sway-unmatched-*.png
run_scenario full-screen in_sway scenario_full_screen
run_scenario window in_sway scenario_window
scenario_logs
scenarios_verdict
