#!/usr/bin/env bash
# The forenames as build settings follow the one rule for forenames: a name
# longer than 12 characters, with characters outside printable ASCII or with
# a comma stops the configure step with one clear line naming the setting;
# a quote or a backslash reaches the code intact; letters become capitals
# and the blanks around a name go.
#
#   bash tests/forenames_config.sh BUILD_DIR
set -u
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib/fail.sh
. "$(dirname "$0")/lib/fail.sh"

# Configures the project quickly (no SDL, tests or benchmarks) with the names.
configure() {
    rm -rf "$work/build"
    cmake -S "$source_dir" -B "$work/build" -DPOBO_BUILD_SDL=OFF -DPOBO_BUILD_TESTS=OFF \
        -DPOBO_BUILD_BENCH=OFF "$@" >"$work/out" 2>&1
}

# A refused name: the configure step fails, and its error is the one line.
refused() {
    local expected=$1
    shift
    configure "$@" && fail "$* was accepted"
    grep -A3 "CMake Error" "$work/out" | grep -qF "$expected" ||
        fail "no clear message for $*: $(tail -8 "$work/out")"
}
refused "POBO_FORENAME_1: a forename has at most 12 characters" -DPOBO_FORENAME_1=ABCDEFGHIJKLM
refused "POBO_FORENAME_2: a forename may only hold printable ASCII characters" \
    "-DPOBO_FORENAME_2=$(printf 'AN\tNA')"
refused "POBO_FORENAME_2: a forename may only hold printable ASCII characters" \
    "-DPOBO_FORENAME_2=$(printf 'AN\nNA')"
refused "POBO_FORENAME_1: one forename, without a comma" -DPOBO_FORENAME_1=ANNA,BEN

configure '-DPOBO_FORENAME_1= O"NE\ ' '-DPOBO_FORENAME_2=Anna?' ||
    fail "a quote and a backslash broke the configure step: $(tail -5 "$work/out")"
cat >"$work/check.cpp" <<'CPP'
#include <cstring>
#include "forenames.h"
int main() {
    return std::strcmp(pobo::kBuiltForename1, "O\"NE\\") == 0 &&
           std::strcmp(pobo::kBuiltForename2, "ANNA?") == 0 ? 0 : 1;
}
CPP
c++ -std=c++17 -I"$source_dir/src" -I"$work/build/generated" "$work/check.cpp" -o "$work/check" \
    2>"$work/cc" || fail "the generated header does not compile: $(cat "$work/cc")"
[ -x "$work/check" ] && ! "$work/check" && fail "the names reached the code changed"

configure -DPOBO_FORENAME_1=ANNA -DPOBO_FORENAME_2= || fail "ANNA was refused"
grep -qi "warning" "$work/out" && fail "a warning for a name in capitals: $(cat "$work/out")"

[ $failures -eq 0 ] && echo PASSED
exit $((failures > 0))
