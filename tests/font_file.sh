#!/usr/bin/env bash
# The font's data file (src/platform/font.txt) is checked as the build reads
# it (cmake/font_glyphs.cmake): each kind of slip in a copy of the file stops
# the generator with the file, the line and what is wrong there, and writes
# nothing; the file as it is, with Windows line ends too, gives the same table.
#
#   bash tests/font_file.sh BUILD_DIR
set -u
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib/fail.sh
. "$(dirname "$0")/lib/fail.sh"

font=$source_dir/src/platform/font.txt

# Runs the generator on a font file; its messages in $work/out, joined onto
# one line (CMake wraps them).
generate() {
    rm -f "$work/glyphs.inc"
    cmake -DFONT_FILE="$1" -DOUTPUT="$work/glyphs.inc" -P "$source_dir/cmake/font_glyphs.cmake" \
        >"$work/raw" 2>&1
    local status=$?
    tr '\n' ' ' <"$work/raw" | tr -s ' ' >"$work/out"
    return $status
}

# The line of a glyph's first line: header 0x41.
header() { grep -n "^$1 " "$font" | cut -d: -f1; }

a=$(header 0x41)
b=$(header 0x42)
last=$(header 0xFF)
# Each case: what it breaks, a sed program for the copy, the message.
cases=(
    "a row of 9" "$((a + 3))s/\$/./" "font.txt:$((a + 3)): glyph 0x41, row 3: 9 characters, not 8"
    "a row of 7" "$((a + 1))s/.\$//" "font.txt:$((a + 1)): glyph 0x41, row 1: 7 characters, not 8"
    "a stray character" "$((a + 2))s/^./x/"
    "font.txt:$((a + 2)): glyph 0x41, row 2: \"x##.##..\" holds other characters than '#' (set) and '.' (clear)"
    "CMake's list characters" "$((a + 2))s/^.../.;[/"
    "font.txt:$((a + 2)): glyph 0x41, row 2: \".;[.##..\" holds"
    "an accented letter" "$((a + 2))s/^./é/" "font.txt:$((a + 2)): glyph 0x41, row 2: \"é##.##..\" holds"
    "a missing row" "$((a + 8))d" "font.txt:$((b - 1)): glyph 0x41 has 7 rows, not 8"
    "a row too many" "$((a + 8))p" "font.txt:$((a + 9)): glyph 0x41 has more than 8 rows"
    "a missing glyph" "$b,$((b + 9))d" "font.txt:$b: glyph 0x43 stands where glyph 0x42 belongs"
    "glyphs out of order" "${a}s/^0x41/0x42/;${b}s/^0x42/0x41/"
    "font.txt:$a: glyph 0x42 stands where glyph 0x41 belongs"
    "a glyph too many" "\$a0x00 U+0020 blank\n........\n........\n........\n........\n........\n........\n........\n........"
    "glyph 0x00 stands where glyph 0x100 belongs"
    "the last glyph missing" "$last,\$d" "font.txt:$((last - 1)): the font ends before glyph 0xFF"
    "a control character" "${a}s/U+0041/U+0007/"
    "font.txt:$a: glyph 0x41: U+0007 is a control character or a surrogate"
    "a surrogate" "${a}s/U+0041/U+D83D/"
    "font.txt:$a: glyph 0x41: U+D83D is a control character or a surrogate"
    "a short code point" "${a}s/U+0041/U+41/"
    "font.txt:$a: a glyph starts with its code, its Unicode character and its name"
    "a code point in small letters" "$(header 0x01)s/U+263A/U+263a/"
    "font.txt:$(header 0x01): a glyph starts with its code"
    "a glyph without a name" "${a}s/ 'A'\$//" "font.txt:$a: a glyph starts with its code"
)
for ((i = 0; i < ${#cases[@]}; i += 3)); do
    what=${cases[i]}
    sed -e "${cases[i + 1]}" "$font" >"$work/font.txt"
    if generate "$work/font.txt"; then
        fail "$what was accepted"
    elif ! grep -qF "${cases[i + 2]}" "$work/out"; then
        fail "$what: not the message '${cases[i + 2]}' but: $(cat "$work/out")"
    fi
    [ -e "$work/glyphs.inc" ] && fail "$what: a table was written all the same"
done

# The file as it is gives 256 glyphs; with Windows line ends, the same.
generate "$font" || fail "the font file was refused: $(cat "$work/out")"
cp "$work/glyphs.inc" "$work/lf.inc"
[ "$(grep -c '^{0x' "$work/lf.inc")" -eq 256 ] || fail "not 256 glyphs in the table"
sed 's/$/\r/' "$font" >"$work/font.txt"
generate "$work/font.txt" || fail "Windows line ends were refused: $(cat "$work/out")"
cmp -s "$work/glyphs.inc" "$work/lf.inc" || fail "Windows line ends gave another table"

[ $failures -eq 0 ] && echo PASSED
exit $((failures > 0))
