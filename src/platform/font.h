// Our own 8x8 font: 256 glyphs of the PC code page 437 repertoire. Row 0 is
// the top; in each row byte the top bit is the leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace pobo {

using Glyph = std::array<std::uint8_t, 8>;
extern const std::array<Glyph, 256> kFont8x8;

// The Unicode character a code's glyph shows, for writing the screen as text
// (UTF-8); code 0x00 shows a blank, U+0020. Always a character of U+0020 to
// U+FFFF, no control character.
char32_t cp437_unicode(std::uint8_t code);

}  // namespace pobo
