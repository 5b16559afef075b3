#!/usr/bin/env bash
# The Windows build (pobo-klimpa.exe and its installer) under Wine on a
# virtual X server (tests/lib/xsession.sh), with a Wine prefix of its own.
# Checked here:
#   - full screen: the window covers the screen, and the information screen
#     and the greeting are pobo-replay's pictures of the same keys, scaled
#     by the largest whole factor and centred on black;
#   - Alt+F4, Alt+Tab, Ctrl+Esc and the Windows key typed in full screen do
#     not end it; Esc then y does, and so does Ctrl-C, with status 1 as on
#     Linux;
#   - the sound, recorded by SDL's disk driver, holds the logo tune's tones
#     of pobo-replay's tone log, each at its pitch and in its place (within
#     the device's buffer, and what the toy itself reports the tune moved);
#   - a settings file in Wine's %APPDATA%\Pobo Klimpa greets the named
#     child; the end of the session (log-off) ends the toy its own way;
#   - a bad settings file: its one line in a message box, then the toy
#     plays with the built-in names;
#   - the portable zip holds the toy, its README and licence;
#   - the installer installs silently (/S) with its Start-menu entry and
#     desktop shortcut, the installed toy starts (--window --mute) and ends,
#     and the silent uninstaller removes all of it but the settings file,
#     which goes too when asked (/REMOVESETTINGS).
#
#   bash tests/windows_toy.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
#
# LINUX_BUILD_DIR has pobo-replay, WINDOWS_BUILD_DIR what scripts/windows.sh
# built. Waits poll for events with generous bounds; nothing here asserts
# how fast anything happens.
set -u

build_dir=${1:?usage: windows_toy.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR}
windows_dir=${2:?usage: windows_toy.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
replay=$build_dir/pobo-replay
exe=$windows_dir/pobo-klimpa.exe
installer=$(ls "$windows_dir"/pobo-klimpa-*-setup.exe 2>/dev/null | head -1)
for file in "$replay" "$exe" "$installer"; do
    [ -f "$file" ] || { echo "FAILED: ${file:-the installer} has not been built"; exit 1; }
done
# shellcheck source=tests/lib/wine_prefix.sh
. "$source_dir/tests/lib/wine_prefix.sh"
wine_needs xwininfo xwd convert python3

wine_scratch
# shellcheck source=tests/lib/fail.sh
. "$source_dir/tests/lib/fail.sh"
cleanup() {
    wineserver -k 2>/dev/null
    xsession_stop "$work/x"
    rm -rf "$work"
}
trap cleanup EXIT

. "$source_dir/tests/lib/xsession.sh"
mkdir -p "$work/x"
xsession_start "$work/x" || exit 1
display=$DISPLAY
read -r width height < <(xdpyinfo | awk '/dimensions:/ { split($2, size, "x"); print size[1], size[2] }')
key() { xdotool key "$@"; }
unmatched=$build_dir/windows_toy-unmatched
shots=0
rm -f "$unmatched"-*.png
. "$source_dir/tests/lib/screens.sh"

wine_make_prefix
user_dir=$WINEPREFIX/drive_c/users/$(id -un)
settings_dir="$user_dir/AppData/Roaming/Pobo Klimpa"

info_screen=$work/info.rgb
expected_screen 'idle\n' "$info_screen" || exit 1

# Starts program $1 (a Windows program) under Wine with the options after
# it, stderr in $work/toy.err; sets pid.
start_toy() {
    wine "$@" >/dev/null 2>"$work/toy.err" &
    pid=$!
}

# Waits for the toy to end (at most the bound); sets status to its exit
# status, or to "running" after killing it.
end_status() {
    if ! xsession_gone_within "$pid" "$xsession_bound_s"; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        status=running
        return
    fi
    wait "$pid"
    status=$?
}

# Esc then y, again until the toy has gone (a picture still running may end
# its pause on the Esc and then forget it); sets status.
quit_with_esc_y() {
    local _
    for _ in 1 2 3 4 5 6 7 8; do
        key Escape
        sleep 0.8
        key y
        xsession_gone_within "$pid" 4 && break
    done
    end_status
}

# --- 1. play: the screens, the lock keys, Esc y, the sound ---------------------------------
sound=$work/sound.raw
POBO_SDL_REPORT=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$(winepath -w "$sound")" start_toy "$exe"
if ! window=$(xsession_toy_window "$pid"); then
    fail "play: no window appeared: $(cat "$work/toy.err")"
else
    geometry=$(xwininfo -id "$window" |
        awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x","y" "w"x"h}')
    [ "$geometry" = "0,0 ${width}x${height}" ] ||
        fail "play: the window is at $geometry, not over the whole ${width}x${height} screen"
    wait_for_screen "play, information screen" "$info_screen" &&
        space_to_greeting "play, the greeting" &&
        echo "ok: play: full screen, the information screen and the greeting are pobo-replay's"
    # Each would end or leave the toy on a desktop without the lock.
    for combination in alt+F4 alt+Tab ctrl+Escape super; do
        key "$combination"
        sleep 0.5
    done
    # Openbox takes Alt+Tab on the X server before Wine sees it, and Wine
    # then misses Alt's release and takes the next keys as Alt+key (on
    # Windows the toy's keyboard hook keeps Alt+Tab for itself): a lone Alt
    # puts Wine right.
    key alt
    if xsession_gone_within "$pid" 2; then
        fail "play: Alt+F4, Alt+Tab, Ctrl+Esc or the Windows key ended the toy"
    else
        echo "ok: play: Alt+F4, Alt+Tab, Ctrl+Esc and the Windows key leave it playing"
    fi
    quit_with_esc_y
    [ "$status" = 1 ] && echo "ok: play: Esc, y ended it with status 1" ||
        fail "play: Esc, y: status $status, wanted 1"
    # What the toy itself says moved its tune (a change that came late) is
    # allowed beside the device's buffer. SDL's disk driver loses nothing:
    # when its thread is woken late (a busy machine), the toy takes the gap
    # for a stream run dry and writes the samples off, as a real device
    # would have played silence, which shortens a tone in the file instead.
    # The gaps are then shown, not judged; the tones and pitches still are.
    buffer_ms=$(sed -n 's/^audio: driver disk, [0-9]* Hz, [0-9]* frames (\([0-9.]*\) ms).*/\1/p' "$work/toy.err")
    moved_ms=$(sed -n 's/.*the tune moved on \([0-9.]*\) ms.*/\1/p' "$work/toy.err")
    lost_ms=$(sed -n 's/.*, \([0-9.]*\) ms of samples lost.*/\1/p' "$work/toy.err")
    if [ -z "$buffer_ms" ] || [ -z "$moved_ms" ] || [ -z "$lost_ms" ]; then
        fail "play: the toy's report on its sound is missing: $(cat "$work/toy.err")"
    else
        printf 'idle\n' | "$replay" --tones "$work/tones.csv" - >/dev/null
        allowance_ms=$moved_ms
        gaps="each in its place within a buffer (${buffer_ms} ms) and what the toy reported it moved (${moved_ms} ms)"
        if [ "$lost_ms" != 0.0 ]; then
            allowance_ms=unchecked
            gaps="at their pitches; the gaps between them not judged: the toy wrote off ${lost_ms} ms as lost (a busy machine)"
        fi
        if python3 "$source_dir/tests/lib/compare_tones.py" "$sound" "$work/tones.csv" "$buffer_ms" "$allowance_ms" >"$work/tones.out"; then
            echo "ok: play: the recorded sound holds the logo tune's tones in order, $gaps"
        else
            fail "play: the recorded sound is not pobo-replay's tone log:"
            sed 's/^/    /' "$work/tones.out"
            grep '^audio: ' "$work/toy.err" | sed 's/^/    /'
        fi
    fi
fi

# --- 2. the settings file greets the named child; log-off ends it -----------------------
mkdir -p "$settings_dir"
printf 'names = ANNA, BEN\r\n' >"$settings_dir/settings"
POBO_SDL_REPORT=1 SDL_AUDIODRIVER=dummy start_toy "$exe"
if ! xsession_toy_window "$pid" >/dev/null; then
    fail "settings: no window appeared: $(cat "$work/toy.err")"
elif wait_for_screen "settings, information screen" "$info_screen"; then
    # The greeting after the information screen is the run's second: BEN.
    space_to_greeting "settings, the greeting of BEN" --forenames ANNA,BEN &&
        echo "ok: settings: %APPDATA%\\Pobo Klimpa\\settings names the child the greeting greets"
fi
wineboot -e >/dev/null 2>&1
end_status
if [ "$status" = 1 ] && grep -q '^host: ' "$work/toy.err"; then
    echo "ok: log-off: the end of the session ended the toy its own way, with status 1"
else
    fail "log-off: status $status (1 wanted), and the toy's own end: $(grep -c '^host: ' "$work/toy.err") report lines"
fi
grep -q 'pobo-klimpa:.*settings' "$work/toy.err" && fail "settings: a line about the good file: $(cat "$work/toy.err")"
# The ended session's Wine is put away; the next program starts a new one.
wineserver -k 2>/dev/null
wineserver -w

# --- 3. a bad settings file: a message box, then the built-in names ---------------------
printf 'names = ANNA, BEN, CARL\r\n' >"$settings_dir/settings"
SDL_AUDIODRIVER=dummy start_toy "$exe"
# The message box comes first, with the toy's title, small.
box=$(xsession_toy_window "$pid")
box_width=$(xwininfo -id "${box:-0}" 2>/dev/null | awk '/Width/{print $NF}')
if [ -z "$box" ] || [ "${box_width:-0}" -ge "$width" ]; then
    fail "bad settings: no message box came: $(cat "$work/toy.err")"
else
    xdotool windowactivate --sync "$box" 2>/dev/null
    key Return
    wait_for_screen "bad settings, information screen after the message box" "$info_screen" &&
        space_to_greeting "bad settings, the built-in names" &&
        echo "ok: bad settings: a message box, then the toy plays with the built-in names"
fi
grep -q "^pobo-klimpa: .*settings', line 1: " "$work/toy.err" ||
    fail "bad settings: no line saying what is wrong: $(cat "$work/toy.err")"
# Ctrl-C typed at the greeting: the emergency exit, status 1 as on Linux.
# Once is enough: the program's every read of the keyboard, the greeting's
# flush of keys typed ahead included, ends it on a Ctrl-C.
key ctrl+c
end_status
[ "$status" = 1 ] && echo "ok: bad settings: Ctrl-C ended it with status 1" ||
    fail "bad settings: Ctrl-C: status $status, wanted 1"

# --- 4. the portable zip, the installer and the uninstaller ----------------------
zip=$(ls "$windows_dir"/pobo-klimpa-*-windows-x86_64.zip 2>/dev/null | head -1)
zip_files=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' "${zip:-none}" 2>&1)
[ "$zip_files" = "LICENSE.txt README.md pobo-klimpa.exe" ] &&
    echo "ok: zip: the toy, its README and licence in one folder" ||
    fail "zip: ${zip:-no zip}: holds $zip_files"
install_dir="$user_dir/AppData/Local/Programs/Pobo Klimpa"
start_menu="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Pobo Klimpa"
desktop_link="$user_dir/Desktop/Pobo Klimpa.lnk"
installed=("$install_dir/pobo-klimpa.exe" "$install_dir/README.md" "$install_dir/LICENSE.txt"
           "$install_dir/uninstall.exe" "$start_menu/Pobo Klimpa.lnk" "$desktop_link")
all_there() { local f; for f in "${installed[@]}"; do [ -e "$f" ] || return 1; done; }
none_there() { local f; for f in "${installed[@]}"; do [ ! -e "$f" ] || return 1; done; [ ! -e "$install_dir" ]; }

install_silently() { # WHAT
    timeout "$xsession_bound_s" wine "$installer" /S >/dev/null 2>&1
    all_there || { fail "$1: the silent install left out: $(for f in "${installed[@]}"; do [ -e "$f" ] || printf '%s; ' "$f"; done)"; return 1; }
}
# The uninstaller copies itself away and returns at once: its work is
# waited for whole (the settings file, when asked, goes last), until the
# prefix's Wine has nothing left to run and ends.
uninstall_silently() { # WHAT [OPTIONS...]
    local what=$1
    shift
    wine "$install_dir/uninstall.exe" /S "$@" >/dev/null 2>&1
    timeout "$xsession_bound_s" wineserver -w
    none_there ||
        fail "$what: the silent uninstall left: $(for f in "${installed[@]}" "$install_dir"; do [ -e "$f" ] && printf '%s; ' "$f"; done)"
}

if install_silently "install"; then
    echo "ok: install: /S put the toy, README, licence, uninstaller, Start-menu entry and desktop shortcut in place"
    printf 'names = ANNA, BEN\r\n' >"$settings_dir/settings"
    SDL_AUDIODRIVER=dummy start_toy "$(winepath -w "$install_dir/pobo-klimpa.exe")" --window --mute
    if window=$(xsession_toy_window "$pid"); then
        # A window, not the whole screen.
        window_width=$(xwininfo -id "$window" | awk '/Width/{print $NF}')
        [ "${window_width:-0}" -lt "$width" ] ||
            fail "install: the installed toy with --window covers the screen"
        xdotool windowactivate --sync "$window" 2>/dev/null
        quit_with_esc_y
        [ "$status" = 1 ] && echo "ok: install: the installed toy starts in a window (--window --mute) and ends" ||
            fail "install: the installed toy: Esc, y: status $status, wanted 1"
    else
        fail "install: the installed toy did not start: $(cat "$work/toy.err")"
        kill -KILL "$pid" 2>/dev/null
    fi
    uninstall_silently "uninstall"
    [ -f "$settings_dir/settings" ] || fail "uninstall: the settings file went without being asked"
    none_there && [ -f "$settings_dir/settings" ] &&
        echo "ok: uninstall: /S removed everything it installed and left the settings file"
    install_silently "second install" && uninstall_silently "uninstall /REMOVESETTINGS" /REMOVESETTINGS
    [ ! -e "$settings_dir" ] && echo "ok: uninstall: /REMOVESETTINGS removed the settings file too" ||
        fail "uninstall: /REMOVESETTINGS left $settings_dir"
fi

[ $failures -eq 0 ] || exit 1
echo "PASSED"
