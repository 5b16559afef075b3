#!/usr/bin/env bash
# The installed desktop toy: `cmake --install` puts exactly the binary, the
# manual page, the menu entry, the toddler session, the icon and the
# package's copyright and changelog in their standard places, and the
# installed binary runs. Where the Debian tools are at hand, the .deb made by
# CPack is checked the same way, unpacked into a clean folder tree, and
# lintian finds no error or warning in it.
#
#   bash tests/package_check.sh BUILD_DIR
#
# It builds pobo-klimpa alone, for the prefix /usr, in BUILD_DIR/pkg-check,
# which it keeps so that the next run only rebuilds what changed.
set -u

build_dir=${1:?usage: package_check.sh BUILD_DIR}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
pkg_dir="$build_dir/pkg-check"

if command -v pkg-config >/dev/null; then
    pkg-config --exists sdl2 || { echo "SKIPPED: no SDL2 development files (apt-get install libsdl2-dev)"; exit 0; }
elif ! dpkg-query -W -f='${Status}' libsdl2-dev 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIPPED: no SDL2 development files (apt-get install libsdl2-dev)"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib/fail.sh
. "$(dirname "$0")/lib/fail.sh"

# --- build and install ----------------------------------------------------------
if [ ! -f "$pkg_dir/CMakeCache.txt" ]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$source_dir" -B "$pkg_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX=/usr -DPOBO_BUILD_TESTS=OFF -DPOBO_BUILD_BENCH=OFF \
        -DPOBO_SANITIZE=OFF -DPOBO_FUZZ=OFF >"$work/configure.log" 2>&1 || {
        cat "$work/configure.log"
        echo "FAILED: configuring $pkg_dir"
        exit 1
    }
fi
cmake --build "$pkg_dir" --target pobo-klimpa >"$work/build.log" 2>&1 || {
    tail -40 "$work/build.log"
    echo "FAILED: building pobo-klimpa in $pkg_dir"
    exit 1
}
DESTDIR="$work/root" cmake --install "$pkg_dir" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    echo "FAILED: cmake --install"
    exit 1
}

# The version the package carries, from the project's version.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$pkg_dir/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $pkg_dir/CPackConfig.cmake"

# --- what an installed tree must hold -----------------------------------------------
expected_files="usr/games/pobo-klimpa
usr/share/applications/pobo-klimpa.desktop
usr/share/doc/pobo-klimpa/changelog.gz
usr/share/doc/pobo-klimpa/copyright
usr/share/icons/hicolor/scalable/apps/pobo-klimpa.svg
usr/share/man/man6/pobo-klimpa.6.gz
usr/share/xsessions/pobo-klimpa.desktop"

# Checks the installed tree under $1; $2 names it in messages.
check_tree() {
    local root=$1 what=$2
    local files
    files=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
    [ "$files" = "$expected_files" ] ||
        fail "$what: installed files differ from the expected list:
$(diff <(echo "$expected_files") <(echo "$files"))"

    local toy="$root/usr/games/pobo-klimpa"
    [ -x "$toy" ] || { fail "$what: $toy is not executable"; return; }
    local out status
    out=$("$toy" --version 2>&1)
    status=$?
    [ $status -eq 0 ] && [ "$out" = "pobo-klimpa $version" ] ||
        fail "$what: --version gave status $status and '$out' (wanted 'pobo-klimpa $version')"

    local mode
    for f in $expected_files; do
        [ -f "$root/$f" ] || continue
        mode=$(stat -c %a "$root/$f")
        case $f in
        usr/games/*) [ "$mode" = 755 ] || fail "$what: $f has mode $mode, wanted 755" ;;
        *) [ "$mode" = 644 ] || fail "$what: $f has mode $mode, wanted 644" ;;
        esac
    done

    # gzip -n: no file name and a zero time stamp (bytes 4-7), so that two
    # builds give the same package.
    local gz stamp
    for gz in usr/share/man/man6/pobo-klimpa.6.gz usr/share/doc/pobo-klimpa/changelog.gz; do
        [ -f "$root/$gz" ] || continue
        gzip -t "$root/$gz" || fail "$what: $gz is not a valid gzip file"
        stamp=$(od -An -tx1 -j4 -N4 "$root/$gz" | tr -d ' ')
        [ "$stamp" = 00000000 ] || fail "$what: $gz carries a time stamp ($stamp); gzip it with -n"
    done

    local man="$root/usr/share/man/man6/pobo-klimpa.6.gz
usr/share/xsessions/pobo-klimpa.desktop"
    if [ -f "$man" ] && command -v groff >/dev/null; then
        zcat "$man" | groff -man -Tutf8 -ww >"$work/man.txt" 2>"$work/man.err"
        [ ! -s "$work/man.err" ] || fail "$what: groff warns about the manual page: $(cat "$work/man.err")"
        for section in NAME SYNOPSIS DESCRIPTION OPTIONS QUITTING FILES "EXIT STATUS" "SEE ALSO"; do
            grep -q "^$section" <(sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' "$work/man.txt") ||
                fail "$what: the manual page has no $section section"
        done
    fi

    # The package's newest changelog entry is this version.
    local changelog="$root/usr/share/doc/pobo-klimpa/changelog.gz"
    if [ -f "$changelog" ]; then
        local top
        top=$(zcat "$changelog" | head -1)
        case $top in
        "pobo-klimpa ($version) "*) ;;
        *) fail "$what: data/changelog's newest entry is '$top', not version $version" ;;
        esac
    fi

    # The menu entry starts the installed binary and names the installed icon.
    local desktop="$root/usr/share/applications/pobo-klimpa.desktop"
    if [ -f "$desktop" ]; then
        grep -qx 'Exec=pobo-klimpa' "$desktop" || fail "$what: the .desktop file's Exec is not pobo-klimpa"
        grep -qx 'Icon=pobo-klimpa' "$desktop" || fail "$what: the .desktop file's Icon is not pobo-klimpa"
    fi
    # The toddler session runs the installed toy by its full path, full
    # screen (no options), and nothing else.
    local session="$root/usr/share/xsessions/pobo-klimpa.desktop"
    if [ -f "$session" ]; then
        grep -qx 'Exec=/usr/games/pobo-klimpa' "$session" ||
            fail "$what: the session's Exec is not /usr/games/pobo-klimpa: $(grep '^Exec=' "$session")"
        grep -qx 'Type=Application' "$session" || fail "$what: the session's Type is not Application"
    fi
    local entry
    for entry in "$desktop" "$session"; do
        [ -f "$entry" ] || continue
        if command -v desktop-file-validate >/dev/null; then
            # Hints are advice; errors and warnings are not.
            desktop-file-validate "$entry" 2>&1 | grep -v ': hint: ' >"$work/desktop.err"
            [ ! -s "$work/desktop.err" ] || fail "$what: desktop-file-validate: $(cat "$work/desktop.err")"
        else
            echo "SKIPPED: desktop-file-validate (apt-get install desktop-file-utils)"
        fi
    done
    # The copyright file names the licence of LICENSE.
    local copyright="$root/usr/share/doc/pobo-klimpa/copyright"
    if [ -f "$copyright" ]; then
        grep -qx 'License: Expat' "$copyright" || fail "$what: the copyright file does not name the Expat licence"
        grep -q '^MIT License' "$source_dir/LICENSE" || fail "LICENSE is not the MIT licence"
        grep -qx 'Copyright: 2026 The Pobo Klimpa authors' "$copyright" &&
            grep -qx 'Copyright 2026 The Pobo Klimpa authors' "$source_dir/LICENSE" ||
            fail "$what: the copyright file and LICENSE name different holders"
    fi
    local icon="$root/usr/share/icons/hicolor/scalable/apps/pobo-klimpa.svg"
    if [ -f "$icon" ]; then
        if command -v xmllint >/dev/null; then
            xmllint --noout "$icon" 2>"$work/svg.err" || fail "$what: the icon is not well-formed XML: $(cat "$work/svg.err")"
        fi
        grep -q '<svg ' "$icon" || fail "$what: the icon is not an SVG picture"
    fi
}

before=$failures
check_tree "$work/root" "cmake --install"
[ $failures -eq $before ] && echo "ok: cmake --install"

# --- the Debian package -------------------------------------------------------------
missing=""
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "SKIPPED: the .deb check needs$missing (apt-get install dpkg-dev)"
else
    rm -f "$pkg_dir"/pobo-klimpa_*.deb
    (cd "$pkg_dir" && cpack -G DEB) >"$work/cpack.log" 2>&1 || {
        cat "$work/cpack.log"
        fail "cpack -G DEB"
    }
    debs=("$pkg_dir"/pobo-klimpa_*.deb)
    deb=${debs[0]}
    if [ -f "$deb" ]; then
        field() { dpkg-deb -f "$deb" "$1"; }
        [ "$(field Package)" = pobo-klimpa ] || fail ".deb: Package is '$(field Package)'"
        [ "$(field Version)" = "$version" ] || fail ".deb: Version is '$(field Version)', wanted $version"
        [ "$(field Section)" = games ] || fail ".deb: Section is '$(field Section)'"
        field Depends | grep -q 'libsdl2-2\.0-0' ||
            fail ".deb: Depends lacks SDL2's library: '$(field Depends)'"
        dpkg-deb -x "$deb" "$work/deb-root" || fail ".deb: dpkg-deb -x failed"
        before=$failures
        check_tree "$work/deb-root" ".deb"
        [ $failures -eq $before ] && echo "ok: $(basename "$deb"), unpacked with dpkg-deb -x"
        if command -v lintian >/dev/null; then
            # Errors and warnings fail; information and pedantic tags are
            # advice. (lintian warns that it runs as root; that is not about
            # the package.)
            lintian --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>"$work/lintian.err"
            grep -E '^[EW]: ' "$work/lintian.out" >"$work/lintian.bad"
            if [ -s "$work/lintian.bad" ]; then
                fail ".deb: lintian: $(cat "$work/lintian.bad")"
            elif grep -v 'running with root privileges' "$work/lintian.err" | grep -q .; then
                fail ".deb: lintian did not run: $(cat "$work/lintian.err")"
            else
                echo "ok: lintian finds no error or warning"
            fi
        else
            echo "SKIPPED: lintian (apt-get install lintian)"
        fi
    fi
fi

[ $failures -eq 0 ] || exit 1
echo "PASSED"
