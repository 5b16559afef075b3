#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the tests, in stages:
# the normal build and its tests, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (the desktop toy's own
# tests included), then the web page in Chromium, then the Windows build
# under Wine. A stage that fails does
# not stop the later ones from running; the end says which stages failed,
# and the script then fails too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)

# --- The normal build and its tests.
stage_build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs"
}
stage_tests() {
    ctest --test-dir build --output-on-failure -j "$jobs"
}

# --- The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# the desktop toy (run by the script tests) included. Leaks inside system
# libraries that the toy cannot free are listed in tests/lsan.supp; our own
# code has no entry there. The package and build-setting checks build and
# run nothing sanitized (they make their own plain build), so they run in
# the normal stage only; tests/sdl_session.sh runs there only the scenarios
# whose code no sanitized unit test runs.
stage_sanitizers() {
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPOBO_SANITIZE=ON \
          -DPOBO_BUILD_SDL=ON -DPOBO_BUILD_BENCH=OFF
    cmake --build build-asan -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-asan --output-on-failure -j "$jobs" \
              -E '^script\.(package_check|forenames_config|font_file)$'
}

# --- The web build and its tests in Chromium (README: "Play it in a browser").
# The page is built with Debian's Emscripten into build-web, then played in
# Chromium and compared with build/pobo-replay (built above from the same
# sources). Debian's emcc finds its JavaScript tools only through NODE_PATH.
stage_web() {
    export NODE_PATH=/usr/share/nodejs
    cmake --preset web
    cmake --build --preset web -j "$jobs"
    (cd web/test && npm ci --no-audit --no-fund --loglevel=error)
    local web_log web_status=0
    web_log=$(mktemp)
    POBO_REPLAY="$PWD/build/pobo-replay" POBO_WEB_DIR="$PWD/build-web/web" \
        node --test web/test/keys.test.js web/test/page.test.js web/test/serve.test.js \
            web/test/load.test.js web/test/touch.test.js web/test/names.test.js web/test/phone.test.js \
            web/test/stage.test.js web/test/touch_keys.test.js 2>&1 | tee "$web_log" || web_status=$?
    echo "web: $(grep -m1 '^# pass' "$web_log" | cut -d' ' -f3) passed," \
         "$(grep -m1 '^# fail' "$web_log" | cut -d' ' -f3) failed"
    # The page tests again in Firefox (firefox-esr over WebDriver BiDi).
    POBO_BROWSER=firefox POBO_REPLAY="$PWD/build/pobo-replay" POBO_WEB_DIR="$PWD/build-web/web" \
        node --test web/test/keys.test.js web/test/page.test.js web/test/names.test.js 2>&1 | tee "$web_log" || web_status=$?
    echo "web in Firefox: $(grep -m1 '^# pass' "$web_log" | cut -d' ' -f3) passed," \
         "$(grep -m1 '^# fail' "$web_log" | cut -d' ' -f3) failed"
    rm -f "$web_log"
    return "$web_status"
}

# --- The Windows build under Wine (README: "Windows"): scripts/windows.sh
# builds it (SDL2 cached outside the clone), and tests/windows_toy.sh plays
# it, with build/pobo-replay (built above) drawing what it must show;
# tests/windows_keys.sh runs the key table through it.
stage_windows() {
    scripts/windows.sh
    bash tests/windows_toy.sh build build-windows
    bash tests/windows_keys.sh build build-windows
}

# Runs each stage with set -e of its own, times it and notes how it ended.
failed=()
summary=()
run_stage() {
    local name=$1 started=$SECONDS status=0
    echo "=== stage: $name"
    set +e
    (set -e; "stage_$name")
    status=$?
    set -e
    local took="$((SECONDS - started)) s"
    if [ "$status" -eq 0 ]; then
        summary+=("$name: passed ($took)")
    else
        summary+=("$name: FAILED with status $status ($took)")
        failed+=("$name")
    fi
    echo "=== stage: $name: ${summary[-1]#*: }"
}

run_stage build
if [ ${#failed[@]} -eq 0 ]; then
    run_stage tests
else
    summary+=("tests: not run, the build failed")
fi
run_stage sanitizers
run_stage web
run_stage windows

echo "=== scripts/test.sh, in $SECONDS s:"
printf '    %s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
    echo "=== FAILED stages: ${failed[*]}"
    exit 1
fi
echo "=== all stages passed"
