#!/usr/bin/env bash
# pobo-klimpa as the whole X session, the way a display manager starts the
# toddler session: xinit runs the toy as the only client of a bare virtual
# X server, with no window manager, and the server ends when the toy ends.
# Checked here:
#   - the toddler session's Exec (data/pobo-klimpa-session.desktop.in) is
#     the toy alone, full screen;
#   - full screen with no window manager: the window covers the screen, and
#     every screen the toy waits on is pobo-replay's picture of it, scaled
#     by the largest whole factor and centred on black (no cut edges);
#   - the children's names from --names and from the settings file: the
#     greeting greets them and V grows their letters as they are typed;
#   - a bad name or settings file: one line on stderr, and the toy plays
#     with the built-in names;
#   - no sound device: the toy's own one line on stderr, none of ALSA's;
#   - a window manager that does not answer (stopped): one line on stderr,
#     no hang, and the toy plays once the window manager wakes;
#   - a dead key (the German layout's ^) types its own character, and the
#     key after it types its own.
#
#   bash tests/sdl_session.sh BUILD_DIR [SCENARIO...]
#
# Each scenario runs on an X server of its own, several side by side; the
# names after BUILD_DIR pick some (scenario_NAME below) instead of all.
#
# Waits poll the X server and the screen with generous bounds; nothing here
# asserts how fast anything happens.
set -u

build_dir=${1:?usage: sdl_session.sh BUILD_DIR [SCENARIO...]}
shift
source_dir=$(cd "$(dirname "$0")/.." && pwd)
toy="$build_dir/pobo-klimpa"
replay="$build_dir/pobo-replay"
if grep -q '^POBO_BUILD_SDL:BOOL=OFF' "$build_dir/CMakeCache.txt" 2>/dev/null; then
    echo "SKIPPED: this build leaves out the desktop toy (POBO_BUILD_SDL=OFF)"
    exit 0
fi
for program in "$toy" "$replay"; do
    [ -x "$program" ] || { echo "FAILED: $program has not been built"; exit 1; }
done
. "$source_dir/tests/lib/tools.sh"
skip_without_tools needs "scripts/install-deps.sh test: xvfb xinit x11-utils xdotool x11-apps imagemagick openbox" \
    Xvfb xinit xdpyinfo xwininfo xprop xdotool xwd convert openbox xlogo setxkbmap

work=$(mktemp -d)
logs=$work/logs
mkdir "$logs"
sessions=()
scenario_index=0
end_sessions() {
    local pid
    for pid in "${sessions[@]}"; do kill "$pid" 2>/dev/null; done
}
cleanup() {
    end_sessions
    local scenario
    for scenario in $(jobs -p); do kill "$scenario" 2>/dev/null; done
    wait
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/lib/fail.sh
. "$(dirname "$0")/lib/fail.sh"

width=1600
height=1200
shots=0
rm -f "$build_dir"/sdl_session-unmatched-*.png

# --- what the screen must show: pobo-replay's pictures, scaled (tests/lib/screens.sh)
unmatched=$build_dir/sdl_session-unmatched
. "$source_dir/tests/lib/screens.sh"
info_screen=$work/info.rgb
expected_screen 'idle\n' "$info_screen" || exit 1

# --- an X server with the toy as its only client, as a display manager runs it --
# Scenarios run side by side, each with its own server: each looks at the
# numbers of its own index, one in every twenty.
display_number() {
    local n
    for n in $(seq $((200 + $$ % 30 * 20 + scenario_index)) 20 999); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; return; }
    done
}

# Starts the session: xinit runs CLIENT... as the session's one program.
# Sets display and session_pid.
start_session() {
    display=:$(display_number)
    # No key repeat: on a loaded machine a key's release may come later
    # than the repeat delay, and a repeated key plays again. No reset when
    # the last client goes: the test's own probes (xdpyinfo) come and go
    # before the toy connects, and a server resetting then refuses it.
    xinit "$@" -- "$(command -v Xvfb)" "$display" -screen 0 "${width}x${height}x24" \
        -nolisten tcp -noreset -ardelay 600000 >"$work/xinit.log" 2>&1 </dev/null &
    session_pid=$!
    sessions+=("$session_pid")
    local _
    for _ in $(seq 300); do
        xdpyinfo -display "$display" >/dev/null 2>&1 && return 0
        kill -0 "$session_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "the X server $display did not start: $(cat "$work/xinit.log")"
    return 1
}

# The toy's visible window, waited for up to 60 s.
toy_window() {
    DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name '^Pobo Klimpa$' 2>/dev/null | head -1
}

key() { DISPLAY=$display xdotool key "$@"; }

# Esc then y, again until the session has ended (a picture still running
# may end its pause on the Esc and then forget it); then the X server must
# be gone too.
quit_and_check_server_ends() { # WHAT
    local _ tries
    for tries in 1 2 3 4 5 6 7 8; do
        key Escape 2>/dev/null
        sleep 0.8
        key y 2>/dev/null
        for _ in $(seq 40); do
            kill -0 "$session_pid" 2>/dev/null || break 2
            sleep 0.1
        done
    done
    for _ in $(seq 100); do
        kill -0 "$session_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$session_pid" 2>/dev/null; then
        fail "$1: the session still runs after Esc, y"
        kill "$session_pid" 2>/dev/null
        return 1
    fi
    wait "$session_pid" 2>/dev/null
    xdpyinfo -display "$display" >/dev/null 2>&1 && fail "$1: the X server outlived the toy"
    return 0
}

# The session's client: the toy with these options and environment, its
# stderr kept in $work/toy.err (a display manager keeps it in
# ~/.xsession-errors).
write_client() { # ENV-ASSIGNMENTS... -- TOY OPTIONS...
    {
        echo '#!/bin/bash'
        printf 'exec env SDL_AUDIODRIVER=dummy'
        while [ "$1" != -- ]; do printf ' %q' "$1"; shift; done
        shift
        printf ' %q' "$toy" "$@"
        printf ' 2>%q\n' "$work/toy.err"
    } >"$work/client.sh"
    chmod +x "$work/client.sh"
}

# --- the toddler session's entry -------------------------------------------------
session_entry="$source_dir/data/pobo-klimpa-session.desktop.in"
exec_line=$(grep '^Exec=' "$session_entry")
[ "$exec_line" = 'Exec=@POBO_INSTALLED_TOY@' ] ||
    fail "the session's Exec is '$exec_line', not the toy alone with no options (full screen)"

# --- 1. the session: full screen with no window manager, only client, ends with the toy
scenario_session() {
    config_home=$work/config
    mkdir -p "$config_home/pobo-klimpa"
    write_client XDG_CONFIG_HOME="$config_home" -- # the Exec line: the toy, no options
    if start_session "$work/client.sh"; then
        window=$(toy_window)
        if [ -z "$window" ]; then
            fail "session: no window appeared"
        elif wait_for_screen "session, information screen" "$info_screen"; then
            echo "ok: session: the information screen fills the screen"
            # Checked once the toy shows its picture: the window is mapped at
            # the size it was made with, and the toy then covers the screen
            # with it.
            geometry=$(xwininfo -display "$display" -id "$window" |
                awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x","y" "w"x"h}')
            [ "$geometry" = "0,0 ${width}x${height}" ] ||
                fail "session: the window is at $geometry, not over the whole ${width}x${height} screen"
            # The only mapped window on the server is the toy's.
            others=0
            for child in $(xwininfo -display "$display" -root -children | awk '/^ +0x/{print $1}'); do
                [ "$child" = "$(printf '0x%x' "$window")" ] && continue
                xwininfo -display "$display" -id "$child" | grep -q 'Map State: IsViewable' && others=$((others + 1))
            done
            [ $others -eq 0 ] || fail "session: $others other windows are on screen"
        fi
        quit_and_check_server_ends "session" && echo "ok: session: Esc, y ended the toy and the X server with it"
        [ ! -s "$work/toy.err" ] || fail "session: the toy wrote to stderr: $(cat "$work/toy.err")"
    fi
}

# --- 2. names from --names and from the settings file ------------------------------
names_scenario() { # WHAT
    start_session "$work/client.sh" || return
    if [ -z "$(toy_window)" ]; then
        fail "$1: no window appeared"
    elif wait_for_screen "$1, information screen" "$info_screen"; then
        # The greeting after the information screen is the second of the
        # run (the first came before it): it greets BEN.
        space_to_greeting "$1, the greeting of BEN" --forenames ANNA,BEN &&
            expected_screen "${prefix}key v\nidle\n" "$work/v.rgb" --forenames ANNA,BEN &&
            expected_screen "${prefix}key v\nidle\nkey b\nidle\n" "$work/v-b.rgb" --forenames ANNA,BEN &&
            expected_screen "${prefix}key v\nidle\nkey b\nidle\nkey n\nidle\n" "$work/v-bn.rgb" --forenames ANNA,BEN &&
            key v && wait_for_screen "$1, V with BEN's letters" "$work/v.rgb" &&
            key b && wait_for_screen "$1, V after b" "$work/v-b.rgb" &&
            key n && wait_for_screen "$1, V after b, n" "$work/v-bn.rgb" &&
            echo "ok: $1: greets BEN, and V grows his letters as they are typed"
    fi
    quit_and_check_server_ends "$1"
    [ ! -s "$work/toy.err" ] || fail "$1: the toy wrote to stderr: $(cat "$work/toy.err")"
}
scenario_names_option() {
    mkdir -p "$work/config/pobo-klimpa"
    printf 'names = nothing, here\n' >"$work/config/pobo-klimpa/settings"
    write_client XDG_CONFIG_HOME="$work/config" -- --names anna,ben
    names_scenario "--names anna,ben (over the settings file)"
}
scenario_names_file() {
    mkdir -p "$work/config/pobo-klimpa"
    printf '# the children\nnames = anna, ben\n' >"$work/config/pobo-klimpa/settings"
    write_client XDG_CONFIG_HOME="$work/config" -- # as the toddler session runs it
    names_scenario "settings file 'names = anna, ben'"
}

# --- 3. bad names or settings: one line, and the toy plays with the built-in names
bad_scenario() { # WHAT WANTED-IN-LINE [ENV...] -- [OPTIONS...]
    local what=$1 wanted=$2
    shift 2
    write_client "$@"
    start_session "$work/client.sh" || return
    if [ -z "$(toy_window)" ]; then
        fail "$what: no window appeared"
    elif wait_for_screen "$what, information screen" "$info_screen"; then
        space_to_greeting "$what, the greeting with the built-in names" &&
            echo "ok: $what: the toy plays with the built-in names"
    fi
    quit_and_check_server_ends "$what"
    if [ "$(wc -l <"$work/toy.err")" -ne 1 ] || ! grep -q "^pobo-klimpa: .*$wanted.*; playing with the built-in names$" "$work/toy.err"; then
        fail "$what: wanted one line on stderr about '$wanted', got: $(cat "$work/toy.err")"
    else
        echo "ok: $what: $(cat "$work/toy.err")"
    fi
}
# The settings folder for the scenarios below, with nothing in it yet.
bad_settings_folder() {
    mkdir -p "$work/bad/pobo-klimpa"
    echo "$work/bad/pobo-klimpa"
}
scenario_long_name() { bad_scenario "13-character name" "at most 12 characters" -- --names ABCDEFGHIJKLM,BEN; }
scenario_control_character() { bad_scenario "control character" "printable ASCII" -- --names "$(printf 'AN\033NA')"; }
scenario_third_name() { bad_scenario "third name" "at most two names" -- --names ANNA,BEN,CARL; }
# Binary bytes with no "=" on their first line (a picture file's start, as
# a parent might save by mistake), the same in every build.
scenario_garbage_settings() {
    printf '\211PNG\r\n\032\n\000\000\000\rIHDR\000\000\002\200' >"$(bad_settings_folder)/settings"
    bad_scenario "garbage settings file" "line 1: not a setting" XDG_CONFIG_HOME="$work/bad" --
}
scenario_unreadable_settings() {
    ln -s settings "$(bad_settings_folder)/settings"
    bad_scenario "unreadable settings file" "cannot be read" XDG_CONFIG_HOME="$work/bad" --
}
scenario_folder_settings() {
    mkdir "$(bad_settings_folder)/settings"
    bad_scenario "settings file that is a folder" "is not a plain file" XDG_CONFIG_HOME="$work/bad" --
}

# --- 4. no sound device: the toy's own one line, none of ALSA's ----------------------
# SDL's ALSA driver on a card that does not exist, whatever this machine has.
scenario_no_sound_device() {
    write_client SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 --
    if start_session "$work/client.sh"; then
        if [ -z "$(toy_window)" ]; then
            fail "no sound device: no window appeared"
        else
            wait_for_screen "no sound device, information screen" "$info_screen"
        fi
        quit_and_check_server_ends "no sound device"
        if [ "$(wc -l <"$work/toy.err")" -eq 1 ] && grep -q '^pobo-klimpa: ' "$work/toy.err"; then
            echo "ok: no sound device: one line: $(cat "$work/toy.err")"
        else
            fail "no sound device: wanted the toy's one line on stderr, got: $(cat "$work/toy.err")"
        fi
    fi
}

# --- 5. a window manager that does not answer ------------------------------------
# openbox manages a first window (so it surely holds the map requests),
# then is stopped: the toy's map request waits with it.
scenario_stuck_window_manager() {
    cat >"$work/stuck-wm.sh" <<EOF
#!/bin/sh
openbox >"$work/openbox.log" 2>&1 &
echo \$! >"$work/openbox.pid"
exec xlogo
EOF
    chmod +x "$work/stuck-wm.sh"
    if start_session "$work/stuck-wm.sh"; then
        managed=""
        for _ in $(seq 300); do
            logo=$(DISPLAY=$display xdotool search --name '^xlogo$' 2>/dev/null | head -1)
            [ -n "$logo" ] && xprop -display "$display" -id "$logo" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = ' &&
                { managed=yes; break; }
            sleep 0.1
        done
        wm=$(cat "$work/openbox.pid" 2>/dev/null)
        if [ -z "$managed" ] || [ -z "$wm" ]; then
            fail "stopped window manager: openbox never managed a window"
        else
            kill -STOP "$wm"
            DISPLAY=$display SDL_AUDIODRIVER=dummy "$toy" 2>"$work/stuck.err" &
            toy_pid=$!
            # The toy's one line says it plays on without the window.
            for _ in $(seq 300); do
                [ -s "$work/stuck.err" ] && break
                sleep 0.1
            done
            grep -q '^pobo-klimpa: the window was not shown within 5 s' "$work/stuck.err" &&
                [ "$(wc -l <"$work/stuck.err")" -eq 1 ] ||
                fail "stopped window manager: wanted one line saying so, got: $(cat "$work/stuck.err")"
            kill -CONT "$wm"
            window=$(toy_window)
            if [ -z "$window" ]; then
                fail "stopped window manager: the window never appeared after it woke"
            elif wait_for_screen "woken window manager, information screen" "$info_screen"; then
                space_to_greeting "woken window manager, the greeting" &&
                    echo "ok: a stopped window manager: one line, no hang, and the toy plays once it wakes"
            fi
            kill -TERM "$toy_pid" 2>/dev/null
            for _ in $(seq 100); do
                kill -0 "$toy_pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -0 "$toy_pid" 2>/dev/null && { fail "stopped window manager: the toy did not end on SIGTERM"; kill -KILL "$toy_pid"; }
            wait "$toy_pid" 2>/dev/null
            [ "$(wc -l <"$work/stuck.err")" -eq 1 ] || fail "stopped window manager: more lines on stderr: $(cat "$work/stuck.err")"
        fi
        kill "$session_pid" 2>/dev/null
        wait "$session_pid" 2>/dev/null
    fi
}

# --- 6. a dead key types its own character and leaves the next key its own -----------
# A German layout, whose ^ key is a dead key: composed, ^ then e would
# type nothing and then e with a circumflex, and the child's e would show
# no E.
scenario_dead_key() {
    write_client --
    cat >"$work/dead-keys.sh" <<EOF
#!/bin/sh
setxkbmap de
exec "$work/client.sh"
EOF
    chmod +x "$work/dead-keys.sh"
    if start_session "$work/dead-keys.sh"; then
        if [ -z "$(toy_window)" ]; then
            fail "dead key: no window appeared"
        elif wait_for_screen "dead key, information screen" "$info_screen"; then
            space_to_greeting "dead key, the greeting" &&
                expected_screen "${prefix}key ^\nidle\n" "$work/circumflex.rgb" &&
                expected_screen "${prefix}key ^\nidle\nkey e\nidle\n" "$work/circumflex-e.rgb" &&
                key dead_circumflex && wait_for_screen "dead key: ^ shows ^" "$work/circumflex.rgb" &&
                key e && wait_for_screen "dead key: e after ^ shows E" "$work/circumflex-e.rgb" &&
                echo "ok: dead key: ^ showed ^, and e after it showed E"
        fi
        quit_and_check_server_ends "dead key"
        [ ! -s "$work/toy.err" ] || fail "dead key: the toy wrote to stderr: $(cat "$work/toy.err")"
    fi
}

# --- every scenario on an X server of its own, side by side ---------------------------
# Under the sanitizers only the scenarios that run code no other sanitized
# test runs: the names and the settings file are read by code that the
# unit tests (tests/settings_test.cpp) run sanitized too, and a scenario
# for each of their faults would run nothing more of the toy's own code;
# one bad settings file stays, for the toy's line about it.
scenarios=(session no_sound_device stuck_window_manager dead_key garbage_settings)
if grep -q '^POBO_SANITIZE:BOOL=ON' "$build_dir/CMakeCache.txt" 2>/dev/null; then
    echo "sanitized build: the names and the other bad settings are left to the plain build"
else
    scenarios+=(names_option names_file long_name control_character third_name
        unreadable_settings folder_settings)
fi
[ $# -gt 0 ] && scenarios=("$@")
# Each scenario is an X server, the toy and screen grabs: a few at a time
# per core pair, so that a loaded machine keeps up with them.
side_by_side=$(($(nproc) / 2))
[ "$side_by_side" -lt 2 ] && side_by_side=2
[ "$side_by_side" -gt 6 ] && side_by_side=6
started=$SECONDS
index=0
for name in "${scenarios[@]}"; do
    while [ "$(jobs -pr | wc -l)" -ge "$side_by_side" ]; do wait -n; done
    mkdir -p "$work/$name"
    (
        work=$work/$name
        scenario_index=$index
        unmatched=$build_dir/sdl_session-unmatched-$name
        sessions=()
        trap end_sessions EXIT
        "scenario_$name"
    ) >"$logs/$name" 2>&1 &
    index=$((index + 1))
done
wait
for name in "${scenarios[@]}"; do
    cat "$logs/$name"
    grep -q '^ok: \|^FAILED' "$logs/$name" || fail "$name: no result"
    failures=$((failures + $(grep -c '^FAILED' "$logs/$name")))
done
echo "${#scenarios[@]} scenarios, $side_by_side at a time, took $((SECONDS - started)) s"
[ $failures -eq 0 ] || exit 1
echo "PASSED"
