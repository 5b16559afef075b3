// Our own 8x8 font: one glyph for every byte, in the PC code page 437 repertoire (control-code
// symbols, ASCII, accented letters, currency signs, box drawing, blocks, Greek and maths).
//
// The glyphs are drawn in src/platform/font.txt, eight rows of '#' and '.' each, beside the
// Unicode character each code shows; its header gives the format and the grid the drawings
// follow. The build checks that file and writes it as C++ (cmake/font_glyphs.cmake), included
// here: a row of the wrong length, a stray character, a missing glyph, a glyph out of code order
// or a bad Unicode character stops the build with the line that is wrong.
#include "platform/font.h"

#include <cstddef>
#include <iterator>

namespace pobo {
namespace {

struct GlyphEntry {
    char32_t unicode;  // what the code shows, as text
    Glyph bits;
};

constexpr GlyphEntry kGlyphs[] = {
#include "platform/font_glyphs.inc"
};

static_assert(std::size(kGlyphs) == 256, "one glyph for every byte");

constexpr std::array<Glyph, 256> glyph_bits() {
    std::array<Glyph, 256> table{};
    for (std::size_t code = 0; code < table.size(); ++code) {
        table[code] = kGlyphs[code].bits;
    }
    return table;
}

}  // namespace

constexpr std::array<Glyph, 256> kFont8x8 = glyph_bits();

char32_t cp437_unicode(std::uint8_t code) {
    return kGlyphs[code].unicode;
}

}  // namespace pobo
