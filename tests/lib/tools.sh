# The tests' checks that the tools they drive are installed: a test without
# its tools is either skipped (it is for another kind of machine) or failed
# (the install list should have brought them). Sourced by tests/*.sh and
# tests/lib/*.sh.

# Ends the script with "SKIPPED: SAYS TOOL (HINT)" unless every one of
# TOOL... is installed.
skip_without_tools() { # SAYS HINT TOOL...
    local says=$1 hint=$2 tool
    shift 2
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIPPED: $says $tool ($hint)"
            exit 0
        fi
    done
}

# Ends the script with FAILED unless every one of TOOL... is installed; WHAT
# names the tests ("the WHAT tests need ...").
need_tools() { # WHAT TOOL...
    local what=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "FAILED: the $what tests need $tool: run scripts/install-deps.sh test"
            exit 1
        fi
    done
}
