# What the desktop toy's screen must show: pobo-replay's picture for a key
# script, scaled by the largest whole factor that fits and centred on black,
# as raw 8-bit RGB. Sourced by tests/*.sh.

# replay_screen REPLAY SCRIPT OUT WIDTH HEIGHT [REPLAY OPTIONS...]
# SCRIPT is printf %b text (such as 'idle\nkey space\nidle\n'); returns 1,
# after one line, if pobo-replay cannot draw it.
replay_screen() {
    local replay=$1 script=$2 out=$3 width=$4 height=$5
    shift 5
    local png="$out.png" w h factor
    if ! printf '%b' "$script" | "$replay" "$@" --png "$png" - >/dev/null; then
        echo "FAILED: pobo-replay could not draw the screen for '$script'"
        return 1
    fi
    read -r w h < <(convert "$png" -format '%w %h\n' info:)
    factor=$((width / w < height / h ? width / w : height / h))
    convert "$png" -sample "$((w * factor))x$((h * factor))" -background black \
        -gravity center -extent "${width}x${height}" -depth 8 "rgb:$out"
}
