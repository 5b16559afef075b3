#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the tests: the normal
# build, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
# The desktop toy's own tests run it under virtual X servers, where a start
# can now and then lose a race with the server; such a test gets a second try.
ctest --test-dir build --output-on-failure -j "$jobs" --repeat until-pass:2

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPOBO_SANITIZE=ON \
      -DPOBO_BUILD_SDL=OFF -DPOBO_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

# --- The web build and its tests in Chromium (README: "Play it in a browser").
# The page is built with Debian's Emscripten into build-web, then played in
# Chromium and compared with build/pobo-replay (built above from the same
# sources). Debian's emcc finds its JavaScript tools only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
cmake --preset web
cmake --build --preset web -j "$jobs"
(cd web/test && npm ci --no-audit --no-fund --loglevel=error)
web_log=$(mktemp)
web_status=0
POBO_REPLAY="$PWD/build/pobo-replay" POBO_WEB_DIR="$PWD/build-web/web" \
    node --test web/test/keys.test.js web/test/page.test.js web/test/serve.test.js web/test/load.test.js web/test/touch.test.js web/test/names.test.js 2>&1 | tee "$web_log" || web_status=$?
echo "web: $(grep -m1 '^# pass' "$web_log" | cut -d' ' -f3) passed," \
     "$(grep -m1 '^# fail' "$web_log" | cut -d' ' -f3) failed"
rm -f "$web_log"
[ "$web_status" -eq 0 ] || exit "$web_status"
