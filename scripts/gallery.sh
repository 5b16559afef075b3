#!/usr/bin/env bash
# Regenerates docs/gallery/: one PNG per key of the key map and a contact
# sheet, from the headless toy.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target pobo-gallery
mkdir -p docs/gallery
build/pobo-gallery docs/gallery
