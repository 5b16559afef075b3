#!/usr/bin/env bash
# Records the golden runs of tests/golden/ anew after an intended change:
# builds the test binary, replays every case of tests/golden/cases.txt,
# records the cases whose outcome changed, drops the recordings of cases
# no longer in the table, and lists them all. Then it draws a contact
# sheet of the changed and new cases' screens (all cases with --all) into
# <build>/golden-sheet.png: look at it before committing.
#
#   scripts/rebaseline.sh [--all] [BUILD_DIR]      (BUILD_DIR: build)
set -euo pipefail
cd "$(dirname "$0")/.."

all=0
if [ "${1:-}" = "--all" ]; then
    all=1
    shift
fi
build=${1:-build}
golden=tests/golden

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target pobo_tests >/dev/null

log=$(mktemp)
trap 'rm -f "$log"' EXIT
POBO_GOLDEN_RECORD=1 "$build/pobo_tests" --gtest_filter='Table/GoldenRun.*' >"$log" 2>&1 || {
    cat "$log"
    echo "rebaseline: the golden driver failed (above); nothing listed" >&2
    exit 1
}
grep '^golden table:' "$log" || true

changed=$(sed -n 's/^golden-record: changed //p' "$log")
new=$(sed -n 's/^golden-record: new //p' "$log")
removed=""
cases=$(awk '$1 == "case" { print $2 }' "$golden/cases.txt")
for dir in "$golden"/*/; do
    [ -d "$dir" ] || continue
    name=$(basename "$dir")
    if ! grep -qx "$name" <<<"$cases"; then
        rm -r "$dir"
        removed+="$name"$'\n'
    fi
done

for kind in changed new removed; do
    list=${!kind}
    list=$(printf '%s' "$list" | sed '/^$/d')
    echo "$kind: $(printf '%s' "$list" | grep -c . || true)"
    [ -z "$list" ] || printf '%s\n' "$list" | sed 's/^/  /'
done

shown=$(printf '%s\n%s\n' "$changed" "$new" | sed '/^$/d')
[ "$all" -eq 0 ] || shown=$cases
if [ -n "$shown" ] && command -v montage >/dev/null; then
    frames=()
    for name in $shown; do
        for png in "$golden/$name"/*.png; do
            frames+=(-label "$name $(basename "$png" .png) ms" "$png")
        done
    done
    montage "${frames[@]}" -tile 8x -geometry 160x120+4+4 -pointsize 10 "$build/golden-sheet.png"
    echo "contact sheet: $build/golden-sheet.png"
fi
