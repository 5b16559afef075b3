#!/usr/bin/env bash
# Builds SDL2 for 64-bit Windows from Debian's own source package, static,
# with the mingw-w64 cross compilers, into a cache outside the clone keyed
# by SDL2's version. Nothing is built when that version is already there.
#
# The source comes through a private apt source list (a folder of its own
# under the cache), so the machine's own apt lists stay as they are. The
# mirror is the one the machine's own apt sources name. apt's caches live
# there too, not beside the machine's own.
#
# Usage: scripts/build-sdl2-windows.sh
# Prints the install prefix as its last line.
# Environment: POBO_CACHE_DIR (default /var/cache/pobo-klimpa),
#              POBO_JOBS (default: the number of processors).
set -euo pipefail

cache_dir=${POBO_CACHE_DIR:-/var/cache/pobo-klimpa}
jobs=${POBO_JOBS:-$(nproc)}
target=x86_64-w64-mingw32

# The first http(s) mirror of Debian's main archive named by this machine's
# apt sources (deb822 .sources files or the one-line sources.list).
machine_mirror() {
    local f line
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -r "$f" ] || continue
        # URIs: lines of the stanza whose suite is the release itself.
        awk '/^URIs:/ {u=$2} /^Suites:/ && u != "" && $0 !~ /security/ {print u; exit}' "$f"
    done | grep -m1 -E '^https?://' && return 0
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -r "$f" ] || continue
        while read -r line; do
            set -- $line
            [ "${1:-}" = deb ] || continue
            shift
            [[ "${1:-}" == \[* ]] && while [[ "$1" != *\] ]]; do shift; done && shift
            case "$1" in *security*) continue ;; http://* | https://*) echo "$1"; return 0 ;; esac
        done <"$f"
    done
    return 1
}

# The release codename (bookworm on Debian 12).
release_codename() {
    . /etc/os-release
    echo "${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}"
}

mkdir -p "$cache_dir"
apt_dir="$cache_dir/apt-source"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
mirror=$(machine_mirror) || { echo "No Debian mirror found in this machine's apt sources." >&2; exit 1; }
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $(release_codename) main" \
    >"$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Sandbox::User=root")

# The version the archive has now; the lists are fetched again only when
# they are a day old, so a cached build needs no network at all.
if [ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mtime -1 2>/dev/null)" ]; then
    apt-get -qq "${apt_opts[@]}" update || [ -n "$(ls "$apt_dir/lists" | grep Sources)" ]
fi
version=$(apt-cache "${apt_opts[@]}" showsrc libsdl2 | awk '/^Version:/ {print $2; exit}')
[ -n "$version" ] || { echo "libsdl2's source package was not found." >&2; exit 1; }
upstream=${version%%+*}
upstream=${upstream%%-*}
prefix="$cache_dir/sdl2-$upstream-$target"

if [ -f "$prefix/lib/libSDL2.a" ] && [ -f "$prefix/.built-from" ]; then
    echo "SDL2 $upstream for $target is already built."
    echo "$prefix"
    exit 0
fi

work=$(mktemp -d "$cache_dir/sdl2-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get -qq "${apt_opts[@]}" source --download-only "libsdl2=$version")
# apt checked the files against the archive's signed index; dpkg-source's
# own check of the .dsc's signature needs Debian's keyring package, and
# only warns without it.
dpkg-source --no-copy -x "$work"/libsdl2_*.dsc "$work/src" >"$work/unpack.log" 2>&1 ||
    { cat "$work/unpack.log" >&2; exit 1; }

cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $target-gcc-posix)
set(CMAKE_CXX_COMPILER $target-g++-posix)
set(CMAKE_RC_COMPILER $target-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$target)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$work/install" \
      -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >"$work/configure.log" ||
    { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -j "$jobs" >"$work/build.log" || { tail -50 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
echo "libsdl2 $version" >"$work/install/.built-from"
# Moved into place only once complete, so a build cut short leaves no prefix
# that looks finished.
rm -rf "$prefix"
mv "$work/install" "$prefix"
echo "SDL2 $upstream for $target built."
echo "$prefix"
