# A virtual X session for the tests that run the desktop toy: one Xvfb
# server and one window manager (openbox) per scenario, each on a display of
# its own, and the waits that go with them. Sourced by tests/*.sh.
#
# Every wait here waits for something to happen (the server answers, the
# window manager answers, the window is shown, the process is gone) and
# gives up only after a bound that a busy two-core machine meets with a wide
# margin: the bounds catch hangs, they time nothing.

# The bound for each wait, in seconds.
xsession_bound_s=${XSESSION_BOUND_S:-60}

# The step of every poll below, in seconds.
xsession_poll_s=0.1

# Seconds since $1 (an EPOCHREALTIME), whole.
xsession_seconds_since() {
    awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%d", to - from }'
}

# Starts Xvfb and openbox for one scenario, with their files in folder $1;
# exports DISPLAY once both answer. Xvfb chooses a free display number itself
# (-displayfd) and holds it by its lock file, so that scenarios, tests and
# anything else on the machine can start servers side by side without
# racing for a number. Prints one line and returns 1 if either does not
# come up within the bound.
xsession_start() {
    local dir=$1 started=$EPOCHREALTIME
    : >"$dir/xsession.pids"
    # Servers that start at the same moment try the same numbers, from 0
    # up, and wait 2 s at each number another one is locking; enough of
    # them at once run out of tries and end. So the servers of these tests
    # start one at a time: each holds this lock until its number is taken
    # (a second or two on a busy machine), and the bound counts from then.
    exec {xsession_lock_fd}>>"${TMPDIR:-/tmp}/pobo-xvfb-start.lock"
    flock -w 600 "$xsession_lock_fd"
    started=$EPOCHREALTIME
    # -noreset: a server whose last client goes resets, and refuses new
    # ones meanwhile; the waits below connect and go before anything stays.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/xsession.display" \
        2>"$dir/xvfb.err" {xsession_lock_fd}>&- &
    echo $! >>"$dir/xsession.pids"
    local xvfb_pid=$!
    # The number is written once the server listens.
    until [ -s "$dir/xsession.display" ]; do
        if ! kill -0 "$xvfb_pid" 2>/dev/null ||
            [ "$(xsession_seconds_since "$started")" -ge "$xsession_bound_s" ]; then
            exec {xsession_lock_fd}>&-
            echo "FAILED: Xvfb did not start: $(cat "$dir/xvfb.err")"
            return 1
        fi
        sleep "$xsession_poll_s"
    done
    exec {xsession_lock_fd}>&-
    export DISPLAY=":$(head -1 "$dir/xsession.display")"
    until xdpyinfo >/dev/null 2>&1; do
        if [ "$(xsession_seconds_since "$started")" -ge "$xsession_bound_s" ]; then
            echo "FAILED: Xvfb on $DISPLAY does not answer: $(cat "$dir/xvfb.err")"
            return 1
        fi
        sleep "$xsession_poll_s"
    done
    # openbox runs the --startup command once it has started: only then
    # does it take the windows that ask to be shown. wmctrl -m answers
    # earlier, as soon as openbox has claimed the screen; a window shown in
    # between is never managed, never mapped, and SDL waits for ever for its
    # window to appear.
    openbox --sm-disable --startup "touch '$dir/openbox.ready'" >"$dir/openbox.err" 2>&1 &
    echo $! >>"$dir/xsession.pids"
    until [ -e "$dir/openbox.ready" ] && wmctrl -m >/dev/null 2>&1; do
        if [ "$(xsession_seconds_since "$started")" -ge "$xsession_bound_s" ]; then
            echo "FAILED: openbox did not start on $DISPLAY: $(cat "$dir/openbox.err")"
            return 1
        fi
        sleep "$xsession_poll_s"
    done
}

# Ends the window manager and the X server started for folder $1.
xsession_stop() {
    local pid
    for pid in $(cat "$1/xsession.pids" 2>/dev/null); do
        kill "$pid" 2>/dev/null
    done
    for pid in $(cat "$1/xsession.pids" 2>/dev/null); do
        wait "$pid" 2>/dev/null
    done
}

# Prints the id of the toy's window, shown on the screen, once process $1
# has one; returns 1 if the process ends first or the bound passes.
xsession_toy_window() {
    local pid=$1 started=$EPOCHREALTIME window=""
    while :; do
        window=$(xdotool search --onlyvisible --name '^Pobo Klimpa$' 2>/dev/null | head -1)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || return 1
        [ "$(xsession_seconds_since "$started")" -ge "$xsession_bound_s" ] && return 1
        sleep "$xsession_poll_s"
    done
    echo "$window"
}

# Has process $1 ended within $2 seconds?
xsession_gone_within() {
    local pid=$1 bound_s=$2 started=$EPOCHREALTIME
    while kill -0 "$pid" 2>/dev/null; do
        [ "$(xsession_seconds_since "$started")" -ge "$bound_s" ] && return 1
        sleep "$xsession_poll_s"
    done
}

# Window $1's picture now (xwd), in file $2, once it stays the same for
# half a second (a picture still being drawn is not compared).
xsession_grab_still() {
    xsession_wait_for xsession_grab_unchanged "$1" "$2"
}
xsession_grab_unchanged() {
    xwd -silent -id "$1" >"$2.a" 2>/dev/null || return 1
    sleep 0.5
    xwd -silent -id "$1" >"$2" 2>/dev/null && cmp -s "$2.a" "$2"
}

# Gives line $3 to a key program (one that types what each line of its
# input asks and then writes "done") through file descriptor $2; returns
# once its output file $1 holds one more "done" line.
xsession_send_keys() { # OUT FD LINE
    local before
    before=$(grep -c '^done' "$1")
    echo "$3" >&"$2"
    xsession_wait_for xsession_done_after "$1" "$before"
}
xsession_done_after() {
    [ "$(grep -c '^done' "$1")" -gt "$2" ]
}

# Waits until command "$@" succeeds, polling, at most the bound; returns 1
# if it never does.
xsession_wait_for() {
    local started=$EPOCHREALTIME
    until "$@"; do
        [ "$(xsession_seconds_since "$started")" -ge "$xsession_bound_s" ] && return 1
        sleep "$xsession_poll_s"
    done
}
