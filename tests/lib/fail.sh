# The test scripts' one way to report a failed check: `fail WHAT` prints
# "FAILED: WHAT" and counts it in $failures, so that a script checks on
# after a failure and ends with `[ $failures -eq 0 ] || exit 1`.
failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
