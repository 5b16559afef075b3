// Text in the 8x8 font: each set glyph pixel an n x n block; only set
// pixels are written, so text shows over whatever lies beneath.
#include <cstring>

#include "platform/font.h"
#include "platform/raster_shapes.h"

namespace pobo::raster {

TextCount draw_text(Screen& screen, std::uint8_t colour, int size, std::int64_t left,
                    std::int64_t top, const char* text) {
    TextCount count;
    if (text == nullptr) return count;
    const std::int64_t n = size <= 0 ? 1 : size;
    const std::int64_t cell = 8 * n;
    const bool rows_on_screen = top >= 0 && top + cell <= kScreenHeight;
    for (const char* p = text; *p != '\0'; ++p) {
        auto ch = static_cast<unsigned char>(*p);
        if (ch == '0') ch = 'O';  // the digit zero is shown with the letter's glyph
        const Glyph& glyph = kFont8x8[ch];
        const std::int64_t cell_left = left + cell * (p - text);
        ++count.characters;
        for (const std::uint8_t bits : glyph) {
            for (int b = 0; b < 8; ++b) count.set_bits += (bits >> b) & 1u;
        }
        // A cell that does not lie wholly on the screen is not drawn at all.
        if (!rows_on_screen || cell_left < 0 || cell_left + cell > kScreenWidth) continue;
        for (int row = 0; row < 8; ++row) {
            const std::uint8_t bits = glyph[static_cast<std::size_t>(row)];
            int column = 0;
            while (column < 8) {
                if (((bits >> (7 - column)) & 1u) == 0) {
                    ++column;
                    continue;
                }
                const int run_start = column;
                while (column < 8 && ((bits >> (7 - column)) & 1u) != 0) ++column;
                // A run of set bits becomes one n-row block of (run * n) pixels.
                const std::int64_t x = cell_left + run_start * n;
                const auto width = static_cast<std::size_t>((column - run_start) * n);
                for (std::int64_t dy = 0; dy < n; ++dy) {
                    const std::int64_t y = top + row * n + dy;
                    std::memset(screen.pixels.data() + y * kScreenWidth + x, colour, width);
                }
            }
        }
    }
    return count;
}

}  // namespace pobo::raster
