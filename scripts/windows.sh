#!/usr/bin/env bash
# Builds the toy for 64-bit Windows on Debian, in one go: installs the Debian
# packages that are missing (scripts/install-deps.sh windows), builds SDL2
# for Windows from Debian's source package (cached outside the clone by its
# version; scripts/build-sdl2-windows.sh), then the toy and its packages:
#   build-windows/pobo-klimpa.exe                           the toy, one file
#   build-windows/pobo-klimpa-<version>-windows-x86_64.zip  portable: exe, README, licence
#   build-windows/pobo-klimpa-<version>-setup.exe           the installer
# Environment: POBO_CACHE_DIR (default /var/cache/pobo-klimpa) for SDL2.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

cache_dir=${POBO_CACHE_DIR:-/var/cache/pobo-klimpa}
if [ "$(id -u)" -ne 0 ] && ! mkdir -p "$cache_dir" 2>/dev/null; then
    # The cache is the machine's; a user without rights there uses their own.
    cache_dir=${XDG_CACHE_HOME:-$HOME/.cache}/pobo-klimpa
fi
export POBO_CACHE_DIR=$cache_dir
sdl2_prefix=$(scripts/build-sdl2-windows.sh | tail -1)

cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DPOBO_SDL2_PREFIX="$sdl2_prefix"
cmake --build build-windows -j "$(nproc)"
echo "Built:"
ls -1 build-windows/pobo-klimpa.exe build-windows/pobo-klimpa-*-windows-x86_64.zip \
      build-windows/pobo-klimpa-*-setup.exe | sed 's/^/    /'
