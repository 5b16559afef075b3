# Wine for the tests of the Windows build (tests/windows_*.sh): the tools
# they need, a scratch folder with a Wine prefix and a home of the test's
# own, so that no shortcut or menu entry reaches the real user's desktop.
# Sourced by those scripts.
. "$(dirname "${BASH_SOURCE[0]}")/tools.sh"

# Ends the test as skipped (status 0, one line) when a tool is missing:
# the X session's, Wine's, and those named.
wine_needs() { # [TOOL...]
    skip_without_tools needs "scripts/install-deps.sh windows" \
        Xvfb xdotool openbox wmctrl xdpyinfo wine wineboot wineserver winepath "$@"
}

# Sets work to a new scratch folder and points Wine at its folders there.
wine_scratch() {
    work=$(mktemp -d)
    export WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all
    # No prompts to install Wine's .NET or HTML engines, no menu entries made.
    export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
    mkdir -p "$HOME"
}

# Makes the prefix (wineboot returns once it is made); ends the test as
# failed when it cannot.
wine_make_prefix() {
    if ! timeout 600 wineboot -i >"$work/wineboot.log" 2>&1; then
        echo "FAILED: wineboot could not make a prefix: $(tail -3 "$work/wineboot.log")"
        exit 1
    fi
}
