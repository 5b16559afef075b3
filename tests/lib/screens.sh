# Comparing the toy's screen with pobo-replay's pictures of the same keys,
# for the tests that run the desktop toy on a virtual X server (sourced by
# tests/sdl_session.sh and tests/windows_toy.sh).
#
# The caller sets: replay (pobo-replay), work (a scratch folder), width and
# height (the X screen's size), display (the X display), fail (a function
# that counts a failure) and key (a function that types keys on display);
# unmatched (optional) names the PNG files that keep a screen that never
# matched, numbered with shots.

# --- what the screen must show: pobo-replay's pictures, scaled ---------------
# The largest whole factor that fits, centred on black, as raw RGB.
expected_screen() { # SCRIPT OUT [REPLAY OPTIONS...]
    local script=$1 out=$2
    shift 2
    printf '%b' "$script" | "$replay" "$@" --png "$work/replay.png" - >/dev/null ||
        { fail "pobo-replay could not draw the expected screen for '$script'"; return 1; }
    local w h factor
    read -r w h < <(convert "$work/replay.png" -format '%w %h\n' info:)
    factor=$(( width / w < height / h ? width / w : height / h ))
    convert "$work/replay.png" -sample "$((w * factor))x$((h * factor))" -background black \
        -gravity center -extent "${width}x${height}" -depth 8 "rgb:$out"
}

# Waits up to 30 s for the whole screen to be one of EXPECTED... (raw RGB);
# sets matched to that file and seen_at to the moment (seconds).
wait_for_screen() { # WHAT EXPECTED...
    local what=$1 _ candidate
    shift
    for _ in $(seq 60); do
        if xwd -display "$display" -root -silent >"$work/shot.xwd" 2>/dev/null &&
            convert "xwd:$work/shot.xwd" -depth 8 "rgb:$work/shot.rgb" 2>/dev/null; then
            for candidate in "$@"; do
                if cmp -s "$work/shot.rgb" "$candidate"; then
                    matched=$candidate
                    seen_at=$(date +%s.%N)
                    return 0
                fi
            done
        fi
        sleep 0.5
    done
    shots=$((shots + 1))
    local kept="${unmatched:-$work/unmatched}-$shots.png"
    convert -size "${width}x${height}" -depth 8 "rgb:$work/shot.rgb" "$kept" 2>/dev/null
    fail "$what: the screen never showed pobo-replay's picture scaled to ${width}x${height} (the last screen grab: $kept)"
    return 1
}

# Closes the information screen with a space and waits for the greeting.
# The toy seeds its colours with the second at which that key arrives (as
# pobo-replay does with its virtual clock), so the greeting is matched
# against pobo-replay's for each second the key may have come at: the
# information screen showed at 2.24 s of the toy's clock, when the screen
# grab saw it or somewhat before. Sets prefix to the script that leads
# there.
space_to_greeting() { # WHAT [REPLAY OPTIONS...]
    local what=$1 since first second candidates=()
    shift
    key space
    # Wide on both sides: a loaded machine delays the key, the grab and
    # the toy alike.
    first=$(awk -v now="$(date +%s.%N)" -v seen="$seen_at" 'BEGIN { print int(2.243 + now - seen) }')
    for second in $(seq $((first > 5 ? first - 3 : 2)) $((first + 10))); do
        expected_screen "idle\nat $((second * 1000 + 500))\nkey space\nidle\n" \
            "$work/greeting-$second.rgb" "$@" || return 1
        candidates+=("$work/greeting-$second.rgb")
    done
    wait_for_screen "$what" "${candidates[@]}" || return 1
    second=${matched##*greeting-}
    second=${second%.rgb}
    prefix="idle\nat $((second * 1000 + 500))\nkey space\nidle\n"
}

