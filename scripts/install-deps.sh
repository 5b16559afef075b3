#!/usr/bin/env bash
# Installs the Debian packages the toy and its tests need, if any is missing.
# Usage: scripts/install-deps.sh [play|test|windows]
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libcli11-dev)
if [ "${1:-play}" = test ]; then
    packages+=(googletest libgtest-dev libbenchmark-dev xvfb xauth xdotool openbox wmctrl x11-apps x11-utils libx11-dev libxtst-dev libxext-dev)
    # --- The package check and the bare X session test.
    packages+=(lintian desktop-file-utils xinit imagemagick)
    # --- The live benchmarks' own sound server and its recorder (bench/live_perf.sh).
    packages+=(pulseaudio pulseaudio-utils libpulse-dev)
    # --- The web build and its tests in Chromium (README: "Play it in a browser").
    packages+=(emscripten chromium)
    # --- The page tests in Firefox too.
    packages+=(firefox-esr)
    # tests/package_check.sh: CPack's Debian generator reads the binaries'
    # types with file(1), which a minimal Debian lacks.
    packages+=(file)
    # tests/lib/x_holds.py (what another X client meets: grabs, screensaver).
    packages+=(python3 libxss1)
    # --- The Wayland tests (tests/wayland_*.sh): sway and grim, Xwayland,
    # the keymap data for their keyboard, setpriv to run them unprivileged.
    packages+=(sway grim xwayland xkb-data libxkbcommon-dev libwayland-dev util-linux)
    # GNOME's compositor, its session bus and the keys' D-Bus client.
    packages+=(mutter dbus python3-gi gir1.2-glib-2.0)
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
fi
# "package": what the README's Debian package needs besides the build
# (dpkg-dev comes with build-essential; CPack reads the binaries' types with file).
if [ "${1:-play}" = package ]; then
    packages+=(file)
fi

# --- The Windows build (scripts/windows.sh): the cross compilers, SDL2's
# source package and its unpacking, the icon, the installer; and its test
# under Wine (tests/windows_toy.sh).
windows_packages=(cmake ninja-build mingw-w64 dpkg-dev libcli11-dev librsvg2-bin icoutils nsis
                  wine wine64 xvfb xauth xdotool openbox wmctrl x11-utils x11-apps imagemagick python3)
if [ "${1:-play}" = windows ]; then
    packages=("${windows_packages[@]}")
elif [ "${1:-play}" = test ]; then
    packages+=("${windows_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        # Nothing here can become root: say what root must run, and stop.
        echo "These Debian packages are missing, and this user is not root and has no sudo." >&2
        echo "Run this as root (for example after 'su -'), then start again:" >&2
        echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null; }; then
    echo "Installing failed. Where this user may not use sudo, run this as root, then start again:" >&2
    echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
