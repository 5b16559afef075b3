#!/usr/bin/env bash
# Installs what is missing, builds the toy and starts it full screen.
# Extra arguments go to the toy (for example --window).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOBO_BUILD_TESTS=OFF -DPOBO_BUILD_BENCH=OFF
cmake --build build --target pobo-klimpa pobo-replay
exec build/pobo-klimpa "$@"
