#!/usr/bin/env bash
# pobo-klimpa on GNOME's compositor: mutter, headless, with its own session
# bus and Xwayland, as an unprivileged user. Keys come through mutter's
# RemoteDesktop D-Bus interface (tests/lib/mutter_keys.py). Two scenarios,
# each on a mutter of its own, side by side:
#
#   - native: the toy on Wayland (the session's choice with WAYLAND_DISPLAY
#     set), full screen;
#   - xwayland: the toy on X11 through Xwayland (SDL_VIDEODRIVER=x11), full
#     screen; here mutter turns Alt+F4 into a close request, which the toy
#     must answer with its one line.
#
# In each, Alt+F4 and then Super do not end the toy nor take the keyboard
# focus from it (no "lost the keyboard focus" line; mutter focuses no
# other window), and Esc then y still ends it with status 1.
#
# Every wait is for an event (mutter's socket, bus and log, the keys taken,
# the toy's line, the process gone), bounded only against hangs
# (tests/lib/xsession.sh).
#
#   bash tests/wayland_mutter.sh BUILD_DIR
set -u
. "$(dirname "$0")/lib/xsession.sh"
. "$(dirname "$0")/lib/scenarios.sh"

build_dir=${1:?usage: wayland_mutter.sh BUILD_DIR}
keys_py=$(realpath "$(dirname "$0")/lib/mutter_keys.py")
toy_scenarios_begin "$build_dir" mutter mutter dbus-run-session dbus-send python3 setpriv Xwayland
/usr/bin/python3 -c 'import gi' 2>/dev/null || { echo "FAILED: the mutter tests need python3-gi"; exit 1; }
# The session's user (nobody, when run by root) reads the toy from here.
chmod 755 "$work"

close_notice='^pobo-klimpa: a close request from the desktop is ignored in full screen'
focus_notice='lost the keyboard focus'

# The session's user: nobody when run by root (as for sway), else the caller.
as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
    else
        "$@"
    fi
}

# Sets session_cmd to the prefix that runs a program in the session of
# folder $dir, with the sanitizers' settings of the caller. Background
# programs start with "${session_cmd[@]}", so that $! is the program.
session_command() {
    local setting
    session_cmd=()
    [ "$(id -u)" -eq 0 ] && session_cmd=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    session_cmd+=(env -i HOME="$dir/home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$dir/xdg"
        DBUS_SESSION_BUS_ADDRESS="$(cat "$dir/home/bus")" WAYLAND_DISPLAY=wayland-0)
    if [ -s "$dir/x11-display" ]; then
        session_cmd+=(DISPLAY="$(cat "$dir/x11-display")"
            XAUTHORITY="$(ls "$dir"/xdg/.mutter-Xwaylandauth.* | head -1)")
    fi
    for setting in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        [ -n "${!setting:-}" ] && session_cmd+=("$setting=${!setting}")
    done
}

# Runs COMMAND... in the session, in the foreground.
in_session() {
    session_command
    "${session_cmd[@]}" "$@"
}

# Starts mutter (its focus changes logged) and the keys; sets keys_fd.
start_mutter() {
    mkdir -p "$dir/home" "$dir/xdg"
    chmod 700 "$dir/xdg"
    [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$dir/home" "$dir/xdg"
    as_user env -i HOME="$dir/home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$dir/xdg" MUTTER_DEBUG=focus \
        dbus-run-session -- bash -c "echo \$\$ > '$dir/home/mutter.pid'; echo \$DBUS_SESSION_BUS_ADDRESS > '$dir/home/bus.part' && mv '$dir/home/bus.part' '$dir/home/bus'; exec mutter --headless --wayland --virtual-monitor 1280x800" \
        >"$dir/mutter.log" 2>&1 &
    if ! xsession_wait_for mutter_ready; then
        echo "FAILED: $name: mutter did not start: $(tail -5 "$dir/mutter.log")"
        return 1
    fi
    sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$dir/mutter.log" | head -1 >"$dir/x11-display"
    mkfifo "$dir/keys.in"
    chmod 666 "$dir/keys.in"
    : >"$dir/keys.out"
    chmod 666 "$dir/keys.out"
    session_command
    "${session_cmd[@]}" /usr/bin/python3 "$keys_py" <"$dir/keys.in" >>"$dir/keys.out" 2>&1 &
    exec {keys_fd}>"$dir/keys.in"
    xsession_wait_for grep -q '^ready' "$dir/keys.out" ||
        { echo "FAILED: $name: no remote desktop session: $(cat "$dir/keys.out")"; return 1; }
}
mutter_ready() {
    [ -S "$dir/xdg/wayland-0" ] && [ -s "$dir/home/bus" ] &&
        grep -q 'Using public X11 display' "$dir/mutter.log" &&
        in_session dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.gnome.Mutter.RemoteDesktop 2>/dev/null |
        grep -q 'boolean true'
}

stop_mutter() {
    [ -n "${keys_fd:-}" ] && exec {keys_fd}>&-
    [ -s "$dir/home/mutter.pid" ] && kill "$(cat "$dir/home/mutter.pid")" 2>/dev/null
    wait
}

# Presses the keys with these evdev codes together; returns once mutter
# has taken them.
keys() {
    xsession_send_keys "$dir/keys.out" "$keys_fd" "keys $*"
}

focus_lines() {
    grep -c 'FOCUS: \* Focus --> ' "$dir/mutter.log"
}

# $1: native or xwayland.
scenario() {
    local how=$1 driver=() status focused
    start_mutter || return
    [ "$how" = xwayland ] && driver=(SDL_VIDEODRIVER=x11)
    session_command
    "${session_cmd[@]}" SDL_AUDIODRIVER=dummy "${driver[@]}" "$toy" 2>"$dir/toy.err" &
    toy_pid=$!
    # mutter focuses the window (a Wayland one), or the X server reports
    # the focus in the toy's X window.
    if ! xsession_wait_for grep -q 'FOCUS: \* Focus --> W\|Focus in event received on .*(client window)' \
        "$dir/mutter.log"; then
        echo "FAILED: $name: the toy's window never had the focus"
        sed 's/^/    /' "$dir/toy.err"
        grep 'FOCUS' "$dir/mutter.log" | tail -5 | sed 's/^/    mutter: /'
        return
    fi
    focused=$(focus_lines)
    keys 56 62
    if [ "$how" = xwayland ] && ! xsession_wait_for grep -q "$close_notice" "$dir/toy.err"; then
        echo "FAILED: $name: Alt+F4 gave no close request the toy answered"
    fi
    keys 125
    if ! kill -0 "$toy_pid" 2>/dev/null; then
        echo "FAILED: $name: Alt+F4 or Super ended the toy"
        sed 's/^/    /' "$dir/toy.err"
        return
    fi
    # The toy still has the focus: mutter gave it to no other window.
    local moved=$(($(focus_lines) - focused))
    quit_with_esc_y "keys 1" "keys 21" || return
    status=$toy_status
    if grep -q "$focus_notice" "$dir/toy.err" || [ "$moved" -ne 0 ]; then
        echo "FAILED: $name: the toy lost the keyboard focus to Alt+F4 or Super"
        sed 's/^/    /' "$dir/toy.err"
    elif [ "$status" -ne 1 ]; then
        echo "FAILED: $name: Esc y ended the toy with status $status, wanted 1"
    else
        echo "ok: $name: Alt+F4 and Super neither ended the toy nor took its focus; Esc y ended it, status 1"
    fi
}

scenario_stop() {
    stop_mutter
}

run_scenario native scenario native
run_scenario xwayland scenario xwayland
scenario_logs
scenarios_verdict
