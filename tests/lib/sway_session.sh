# A headless sway (a wlroots Wayland compositor, with Xwayland) for the tests
# that run the desktop toy on Wayland, and the waits that go with it.
# Sourced by tests/*.sh after tests/lib/xsession.sh (its bounds and waits).
#
# sway refuses to run as root: run by root, the session and every program
# that talks to it run as the unprivileged user nobody (setpriv), with a
# runtime folder of their own. Files the session writes go into the
# session's home folder, which that user owns.

# The command prefix that runs a program as the session's user: nobody
# (setpriv, which then runs the program in its own place, so that $! of a
# program started in the background is the program) when started by root,
# else the caller itself.
sway_user=()
[ "$(id -u)" -eq 0 ] && sway_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)

# Sets sway_cmd to the prefix that runs a program in the session of folder
# $sway_dir: its user, its WAYLAND_DISPLAY, DISPLAY (Xwayland) and
# SWAYSOCK, and nothing else of the caller's environment but the
# sanitizers' settings. Start background programs with "${sway_cmd[@]}"
# (a function in the background would leave $! its subshell's).
sway_command() {
    local name
    sway_cmd=("${sway_user[@]}" env -i HOME="$sway_dir/home" PATH=/usr/bin:/bin
        XDG_RUNTIME_DIR="$sway_dir/xdg")
    for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        [ -n "${!name:-}" ] && sway_cmd+=("$name=${!name}")
    done
    sway_cmd+=($(grep -E '^(WAYLAND_DISPLAY|DISPLAY|SWAYSOCK)=' "$sway_dir/home/session-env"))
}

# Runs COMMAND... in the session, in the foreground.
sway_run() {
    sway_command
    "${sway_cmd[@]}" "$@"
}

# Starts sway with its files in folder $1 (made readable for the session's
# user), an output of $2 (WIDTHxHEIGHT) and the config lines on stdin added
# to the config; sets sway_dir. Once sway runs, keyboard program $3
# (tests/lib/wayland_keyboard.cpp) is its seat's one keyboard for the whole
# session, typing what sway_key asks: a headless sway has no keyboard of
# its own. Prints one line and returns 1 if either does not come up within
# the bound.
sway_start() {
    sway_dir=$1
    local size=$2 keyboard=$3 started=$EPOCHREALTIME
    mkdir -p "$sway_dir/home" "$sway_dir/xdg"
    chmod 755 "$sway_dir"
    chmod 700 "$sway_dir/xdg"
    if [ "$(id -u)" -eq 0 ]; then chown 65534:65534 "$sway_dir/home" "$sway_dir/xdg"; fi
    {
        echo "output HEADLESS-1 resolution $size"
        echo "xwayland enable"
        cat
        echo "exec env > '$sway_dir/home/session-env.part' && mv '$sway_dir/home/session-env.part' '$sway_dir/home/session-env'"
    } >"$sway_dir/sway.conf"
    : >"$sway_dir/sway.pids"
    "${sway_user[@]}" env -i HOME="$sway_dir/home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$sway_dir/xdg" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$sway_dir/sway.conf" >"$sway_dir/sway.log" 2>&1 &
    echo $! >>"$sway_dir/sway.pids"
    local sway_pid=$!
    until [ -s "$sway_dir/home/session-env" ]; do
        if ! kill -0 "$sway_pid" 2>/dev/null ||
            [ "$(xsession_seconds_since "$started")" -ge "$xsession_bound_s" ]; then
            echo "FAILED: sway did not start: $(tail -5 "$sway_dir/sway.log")"
            return 1
        fi
        sleep "$xsession_poll_s"
    done
    mkfifo "$sway_dir/keys.in"
    chmod 644 "$sway_dir/keys.in"
    [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$sway_dir/keys.in"
    : >"$sway_dir/keys.out"
    chmod 666 "$sway_dir/keys.out"
    sway_command
    "${sway_cmd[@]}" "$keyboard" <"$sway_dir/keys.in" >>"$sway_dir/keys.out" 2>&1 &
    echo $! >>"$sway_dir/sway.pids"
    exec {sway_keys_fd}>"$sway_dir/keys.in"
    xsession_wait_for grep -q '^ready' "$sway_dir/keys.out" ||
        { echo "FAILED: no keyboard on sway's seat: $(cat "$sway_dir/keys.out")"; return 1; }
}

# Types a key: $1 is key, alt, ctrl or super, $2 the key's evdev code (1
# Esc, 57 space, 18 e, 20 t, 21 y, 30 a, 62 F4). Returns once sway has
# taken it.
sway_key() {
    xsession_send_keys "$sway_dir/keys.out" "$sway_keys_fd" "$1 $2"
}

# Ends what sway_start started (the keyboard, then sway; sway's own clients
# go with it).
sway_stop() {
    local pid
    [ -n "${sway_keys_fd:-}" ] && exec {sway_keys_fd}>&-
    for pid in $(tac "$sway_dir/sway.pids" 2>/dev/null); do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
}

# The screen as sway shows it, as raw 8-bit RGB in file $1.
sway_grab_rgb() {
    sway_run grim "$sway_dir/home/grab.png" 2>/dev/null &&
        convert "$sway_dir/home/grab.png" -depth 8 "rgb:$1" 2>/dev/null
}

# Does sway's tree hold a window with "$1" (such as '"app_id": "pobo-klimpa"')?
sway_has_window() {
    sway_run swaymsg -t get_tree 2>/dev/null | grep -q "$1"
}
