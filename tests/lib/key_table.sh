# The key table (tests/keys/key_table.txt) run against a host through one
# input path, for the tests of the desktop toy's keys. Sourced by
# tests/*.sh, after tests/lib/xsession.sh.
#
# A path is one function, "SEND MODS KEYSYM", that presses one key of the
# table's x column with its modifiers (none, shift, ctrl, alt, numlock) and
# returns once the key has gone in. The host writes each keystroke it types
# into the machine to a log file (POBO_KEY_LOG), one line each ("97",
# "0 72"). After every row the path also sends Insert, whose keystroke
# (0 82) closes the row in the log: the row's keystrokes are those before
# it, so a key that gives nothing is checked as well as one that gives
# too much, without timing anything.

key_table_file=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/keys/key_table.txt
key_table_closer="0 82"

# The table's bytes column as log lines: "0,72" -> "0 72"; "97" -> "97";
# "none" -> nothing. Printed one keystroke a line, in the log's form.
key_table_log_lines() {
    [ "$1" = none ] && return 0
    awk -v bytes="$1" 'BEGIN {
        n = split(bytes, b, ",")
        for (i = 1; i <= n; ++i) {
            if (b[i] == 0) { print "0 " b[i + 1]; ++i } else print b[i]
        }
    }'
}

# Line number of the COUNT-th closer in LOG, or nothing while there are fewer.
key_table_closer_line() {
    awk -v want="$2" -v closer="$key_table_closer" \
        '$0 == closer && ++seen == want { print NR; exit }' "$1" 2>/dev/null
}

# Runs every row with an x key through SEND, the host writing LOG, while
# command RUNNING succeeds (the table's last row, Ctrl-C, ends the toy: its
# closer never comes, and the row is what the log holds at the end). Prints
# one line per difference, naming HOST, the key and both values, and
# leaves their number in key_table_differences; returns 1 if there is any.
key_table_run() {
    local host=$1 send=$2 log=$3 running=$4
    local mods x web_key web_code touch bytes
    local closers=0 done_line=0 line got expected name differences=0
    while read -r mods x web_key web_code touch bytes; do
        [ -z "$mods" ] || [ "${mods:0:1}" = "#" ] || [ "$x" = none ] && continue
        name=$x
        [ "$mods" = none ] || name="$mods+$x"
        expected=$(key_table_log_lines "$bytes")
        "$send" "$mods" "$x" && "$send" none Insert || {
            echo "FAILED: $host: key $name could not be sent"
            differences=$((differences + 1))
            continue
        }
        # Insert's own row gives a closer of its own before the one sent.
        closers=$((closers + 1 + $(grep -c -x "$key_table_closer" <<<"$expected")))
        if ! xsession_wait_for key_table_row_closed "$log" "$closers" "$running"; then
            echo "FAILED: $host: key $name: the keystroke after it never arrived; the log ends: $(tail -n 3 "$log" | tr '\n' '|')"
            key_table_differences=$((differences + 1))
            return 1
        fi
        line=$(key_table_closer_line "$log" "$closers")
        # Without its closer (the host has ended) the row runs to the end.
        [ -n "$line" ] || line=$(($(wc -l <"$log") + 1))
        got=""
        [ "$line" -gt $((done_line + 1)) ] && got=$(sed -n "$((done_line + 1)),$((line - 1))p" "$log")
        done_line=$line
        if [ "$got" != "$expected" ]; then
            echo "FAILED: $host: key $name: the table says [${expected//$'\n'/, }], the host gave [${got//$'\n'/, }]"
            differences=$((differences + 1))
        fi
    done <"$key_table_file"
    key_table_differences=$differences
    [ "$differences" -eq 0 ]
}

# key_table_run with its outcome said: one "ok" line naming HOST, or one
# failure counted by fail (tests/lib/fail.sh).
key_table_check() { # HOST SEND LOG RUNNING
    if key_table_run "$@"; then
        echo "ok: $1: every key of the table gave the toy the table's bytes"
    else
        fail "$1: $key_table_differences keys of the table differ"
    fi
}

# The row's closer has come, or the host has ended (RUNNING fails).
key_table_row_closed() { # LOG COUNT RUNNING
    [ -n "$(key_table_closer_line "$1" "$2")" ] || ! "$3"
}

# The table without its dead-key rows (keysyms dead_*), for a path that
# cannot type them: each row left out is said on stderr, naming HOST and
# WHY.
key_table_without_dead_keys() { # HOST WHY
    local mods x rest
    while read -r mods x rest; do
        if [ -n "$mods" ] && [ "${mods:0:1}" != "#" ] && [ "${x#dead_}" != "$x" ]; then
            echo "skipped: $1: key $x: dead keys: $2" >&2
            continue
        fi
        echo "$mods $x $rest"
    done <"$key_table_file"
}
