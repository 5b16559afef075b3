#!/usr/bin/env bash
# The forenames as build settings: names longer than 12 characters or with
# characters outside printable ASCII stop the configure step with a clear
# message; a quote or a backslash reaches the code intact; lower-case
# letters draw a warning.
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

configure -DPOBO_FORENAME_1=ABCDEFGHIJKLM && fail "a 13-character name was accepted"
grep -q "at most 12" "$work/out" || fail "no clear message for a long name: $(tail -5 "$work/out")"

configure "-DPOBO_FORENAME_2=$(printf 'AN\tNA')" && fail "a tab in a name was accepted"
grep -q "printable ASCII" "$work/out" || fail "no clear message for a tab: $(tail -5 "$work/out")"

configure '-DPOBO_FORENAME_1=O"NE\' '-DPOBO_FORENAME_2=Anna' || fail "a quote and a backslash broke the configure step: $(tail -5 "$work/out")"
grep -q "lower-case" "$work/out" || fail "no warning for lower-case letters"
cat >"$work/check.cpp" <<'CPP'
#include <cstring>
#include "forenames.h"
int main() {
    return std::strcmp(pobo::kBuiltForename1, "O\"NE\\") == 0 &&
           std::strcmp(pobo::kBuiltForename2, "Anna") == 0 ? 0 : 1;
}
CPP
c++ -std=c++17 -I"$work/build/generated" "$work/check.cpp" -o "$work/check" 2>"$work/cc" ||
    fail "the generated header does not compile: $(cat "$work/cc")"
[ -x "$work/check" ] && ! "$work/check" && fail "the names reached the code changed"

configure -DPOBO_FORENAME_1=ANNA -DPOBO_FORENAME_2= || fail "ANNA was refused"
grep -q "lower-case" "$work/out" && fail "a warning for a name in capitals"

[ $failures -eq 0 ] && echo PASSED
exit $((failures > 0))
