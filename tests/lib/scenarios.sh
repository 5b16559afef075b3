# The frame of the tests that run the desktop toy in scenarios side by side,
# each with a session (a virtual X server, sway, mutter) of its own: the
# checks before they start, the scenario's folder and log, the toy's end and
# its status, and the results gathered at the end. Sourced by tests/*.sh
# after tests/lib/xsession.sh (its waits).
. "$(dirname "${BASH_SOURCE[0]}")/fail.sh"
. "$(dirname "${BASH_SOURCE[0]}")/tools.sh"

# Ends the script with SKIPPED when build folder $1 leaves out the desktop
# toy.
skip_without_toy() {
    if grep -q '^POBO_BUILD_SDL:BOOL=OFF' "$1/CMakeCache.txt" 2>/dev/null; then
        echo "SKIPPED: this build leaves out the desktop toy (POBO_BUILD_SDL=OFF)"
        exit 0
    fi
}

# Sets toy to the desktop toy of build folder $1, or ends the script with
# FAILED if it has not been built.
find_toy() {
    toy=$(realpath "$1/pobo-klimpa" 2>/dev/null)
    [ -x "$toy" ] || { echo "FAILED: $1/pobo-klimpa has not been built"; exit 1; }
}

# Makes the scratch folder work (removed at the end) and sets quit_limit_s
# for build folder $1: a quit must end the toy within that many seconds. A
# hang, not speed, is what it catches; under the sanitizers the process's
# end includes the leak scan, which takes seconds on a busy machine.
scenarios_begin() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    quit_limit_s=10
    grep -q '^POBO_SANITIZE:BOOL=ON' "$1/CMakeCache.txt" 2>/dev/null && quit_limit_s=30
}

# The checks and the start of a script of scenarios that run the desktop
# toy of build folder $1: SKIPPED if the build leaves it out, FAILED if it
# has not been built or one of TOOL... is missing (WHAT names the tests);
# then toy, work and quit_limit_s are set.
toy_scenarios_begin() { # BUILD_DIR WHAT TOOL...
    local build_dir=$1
    shift
    skip_without_toy "$build_dir"
    find_toy "$build_dir"
    need_tools "$@"
    scenarios_begin "$build_dir"
}

# run_scenario NAME COMMAND...: runs COMMAND... in the background with name
# and dir (the folder $work/NAME) set, its output in $dir/log, and
# scenario_end at its end.
run_scenario() {
    name=$1
    shift
    dir="$work/$name"
    mkdir -p "$dir"
    (
        toy_pid=""
        trap scenario_end EXIT
        "$@"
    ) >"$dir/log" 2>&1 &
}

# Kills a toy still running ($toy_pid), then scenario_stop DIR ends the
# scenario's session.
scenario_end() {
    [ -n "$toy_pid" ] && kill -KILL "$toy_pid" 2>/dev/null
    scenario_stop "$dir"
    wait
}

# The end of a scenario's virtual X session (tests/lib/xsession.sh); a
# script on another kind of session defines its own after sourcing this.
scenario_stop() {
    xsession_stop "$1"
}

# Runs COMMAND... once a virtual X session for the scenario's folder has
# started (tests/lib/xsession.sh).
in_xsession() {
    xsession_start "$dir" && "$@"
}

# Waits for every scenario, prints their logs and counts their failures (and
# a scenario with no result) in failures.
scenario_logs() {
    local log
    wait
    for log in "$work"/*/log; do
        cat "$log"
        grep -q '^ok: \|^FAILED' "$log" || fail "$(basename "$(dirname "$log")"): no result"
        failures=$((failures + $(grep -c '^FAILED' "$log")))
    done
}

# Ends the script: status 1 after any failure, else PASSED.
scenarios_verdict() {
    [ $failures -eq 0 ] || exit 1
    echo "PASSED"
}

# Waits at most quit_limit_s for the toy ($toy_pid) to end and sets
# toy_status to its status. If it runs on, prints "FAILED: $name: WHAT;
# killed", kills it (toy_status is then the kill's) and returns 1.
toy_ended() { # WHAT
    if ! xsession_gone_within "$toy_pid" "$quit_limit_s"; then
        echo "FAILED: $name: $1; killed"
        kill -KILL "$toy_pid"
        wait "$toy_pid" 2>/dev/null
        toy_status=$?
        return 1
    fi
    wait "$toy_pid"
    toy_status=$?
}

# Esc then y, again until the toy ($toy_pid) has gone (a picture still
# running may end its pause on the Esc and then forget it); ESC and Y are
# the commands that type the two keys. Then as toy_ended, WHAT by default
# "still running after Esc y".
quit_with_esc_y() { # ESC Y [WHAT]
    local _
    for _ in 1 2 3 4 5 6; do
        $1
        sleep 0.6
        $2
        xsession_gone_within "$toy_pid" 3 && break
    done
    toy_ended "${3:-still running after Esc y}"
}
