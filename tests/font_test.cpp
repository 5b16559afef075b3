// Checks on the 8x8 font that a wrong pixel, a shifted glyph or a copy-and-paste slip would
// break: blanks, spacing and baseline, stroke weight, distinct glyphs, symmetric and mirrored
// shapes, and box-drawing lines that join their neighbours.
#include "platform/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace pobo {
namespace {

constexpr int kSize = 8;

bool pixel(const Glyph& glyph, int row, int col) {
    return ((glyph[row] >> (kSize - 1 - col)) & 1) != 0;
}

int pixel_count(const Glyph& glyph) {
    int count = 0;
    for (int row = 0; row < kSize; ++row) {
        for (int col = 0; col < kSize; ++col) {
            count += pixel(glyph, row, col) ? 1 : 0;
        }
    }
    return count;
}

bool row_is_clear(const Glyph& glyph, int row) {
    return glyph[row] == 0;
}

bool column_is_clear(const Glyph& glyph, int col) {
    for (int row = 0; row < kSize; ++row) {
        if (pixel(glyph, row, col)) return false;
    }
    return true;
}

// The pixels of one edge, as a bit mask along the edge (bit i = pixel i from the top or left).
enum class Edge { kTop, kBottom, kLeft, kRight };

int edge_profile(const Glyph& glyph, Edge edge) {
    int mask = 0;
    for (int i = 0; i < kSize; ++i) {
        bool on = false;
        switch (edge) {
            case Edge::kTop:
                on = pixel(glyph, 0, i);
                break;
            case Edge::kBottom:
                on = pixel(glyph, kSize - 1, i);
                break;
            case Edge::kLeft:
                on = pixel(glyph, i, 0);
                break;
            case Edge::kRight:
                on = pixel(glyph, i, kSize - 1);
                break;
        }
        mask |= on ? (1 << i) : 0;
    }
    return mask;
}

// Left-right mirror image within the glyph's own columns, so that a shape drawn in columns 1-5
// mirrors onto columns 1-5 again.
Glyph mirrored_in_own_columns(const Glyph& glyph) {
    int first = kSize;
    int last = -1;
    for (int col = 0; col < kSize; ++col) {
        if (!column_is_clear(glyph, col)) {
            first = std::min(first, col);
            last = col;
        }
    }
    Glyph result{};
    for (int row = 0; row < kSize; ++row) {
        for (int col = first; col <= last; ++col) {
            if (pixel(glyph, row, col)) {
                const int to = first + last - col;
                result[row] = static_cast<std::uint8_t>(result[row] | (0x80 >> to));
            }
        }
    }
    return result;
}

// Upside-down image within the glyph's own rows.
Glyph flipped_in_own_rows(const Glyph& glyph) {
    int first = kSize;
    int last = -1;
    for (int row = 0; row < kSize; ++row) {
        if (!row_is_clear(glyph, row)) {
            first = std::min(first, row);
            last = row;
        }
    }
    Glyph result{};
    for (int row = first; row <= last; ++row) {
        result[first + last - row] = glyph[row];
    }
    return result;
}

// Rows become columns: an up arrow turns into a left arrow.
Glyph transposed(const Glyph& glyph) {
    Glyph result{};
    for (int row = 0; row < kSize; ++row) {
        for (int col = 0; col < kSize; ++col) {
            if (pixel(glyph, row, col)) {
                result[col] = static_cast<std::uint8_t>(result[col] | (0x80 >> row));
            }
        }
    }
    return result;
}

std::string name_of(int code) {
    std::string name = "code " + std::to_string(code);
    if (code > 32 && code < 127) name += std::string(" '") + static_cast<char>(code) + "'";
    return name;
}

std::vector<int> codes_in(const std::string& characters) {
    std::vector<int> codes;
    for (char c : characters) codes.push_back(static_cast<unsigned char>(c));
    return codes;
}

const std::string kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kSmallLetters = "abcdefghijklmnopqrstuvwxyz";
const std::string kDigits = "0123456789";

TEST(FontTest, BlankCodesDrawNothing) {
    // 0 (null), 32 (space) and 255 (no-break space).
    for (int code : {0, 32, 255}) {
        EXPECT_EQ(pixel_count(kFont8x8[code]), 0) << name_of(code);
    }
}

TEST(FontTest, EveryOtherCodeDrawsSomething) {
    struct Range {
        const char* what;
        int first;
        int last;
    };
    // Enter (13) and Esc (27) can reach the screen as their glyphs, so the control-code
    // symbols count as much as the printable characters.
    const Range ranges[] = {
        {"control-code symbols", 1, 31},
        {"printable ASCII", 33, 126},
        {"house and upper half", 127, 254},
    };
    for (const Range& range : ranges) {
        SCOPED_TRACE(range.what);
        for (int code = range.first; code <= range.last; ++code) {
            EXPECT_GT(pixel_count(kFont8x8[code]), 0) << name_of(code);
        }
    }
}

TEST(FontTest, NoTwoCodesShareAGlyphExceptTheBlanks) {
    // Covers capitals against capitals, digits against digits, 'O' against '0', 'I' against
    // 'l' and '1', and any glyph pasted twice.
    for (int a = 1; a < 255; ++a) {
        for (int b = a + 1; b < 255; ++b) {
            if (a == 32 || b == 32) continue;
            EXPECT_NE(kFont8x8[a], kFont8x8[b]) << name_of(a) << " and " << name_of(b);
        }
    }
}

TEST(FontTest, CodesShowTheirUnicodeCharacters) {
    struct Case {
        int code;
        char32_t unicode;
    };
    // One of each kind: the blank null, control-code symbols, ASCII, the house, accented
    // letters, box drawing, blocks, Greek, maths and the no-break space.
    const Case cases[] = {
        {0x00, 0x0020}, {0x01, 0x263A}, {0x0D, 0x266A}, {0x1B, 0x2190}, {0x41, 0x0041},
        {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xC5, 0x253C},
        {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFB, 0x221A}, {0xFF, 0x00A0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437_unicode(static_cast<std::uint8_t>(c.code)), c.unicode) << name_of(c.code);
    }
    for (int code = 0x20; code <= 0x7E; ++code) {
        EXPECT_EQ(cp437_unicode(static_cast<std::uint8_t>(code)), static_cast<char32_t>(code))
            << name_of(code);
    }
    // Typed characters find their codes by this column: apart from the blank null, no two
    // codes show one character.
    for (int a = 1; a < 256; ++a) {
        for (int b = a + 1; b < 256; ++b) {
            EXPECT_NE(cp437_unicode(static_cast<std::uint8_t>(a)),
                      cp437_unicode(static_cast<std::uint8_t>(b)))
                << name_of(a) << " and " << name_of(b);
        }
    }
}

TEST(FontTest, LettersAndDigitsHaveTwoPixelStrokes) {
    // Scaled 24 times, a 1-pixel stroke would be a hairline next to 2-pixel ones.
    for (const std::string* group : {&kCapitals, &kSmallLetters, &kDigits}) {
        for (int code : codes_in(*group)) {
            const Glyph& glyph = kFont8x8[code];
            bool has_pair = false;
            for (int row = 0; row < kSize; ++row) {
                for (int col = 0; col + 1 < kSize; ++col) {
                    has_pair = has_pair || (pixel(glyph, row, col) && pixel(glyph, row, col + 1));
                }
            }
            EXPECT_TRUE(has_pair) << name_of(code);
        }
    }
}

TEST(FontTest, LettersAndDigitsLeaveTheRightColumnClear) {
    // Characters of a string sit 8 pixels apart; the clear column keeps them from touching.
    for (const std::string* group : {&kCapitals, &kSmallLetters, &kDigits}) {
        for (int code : codes_in(*group)) {
            EXPECT_TRUE(column_is_clear(kFont8x8[code], kSize - 1)) << name_of(code);
        }
    }
}

TEST(FontTest, CapitalsAndDigitsShareHeightAndBaseline) {
    for (const std::string* group : {&kCapitals, &kDigits}) {
        for (int code : codes_in(*group)) {
            const Glyph& glyph = kFont8x8[code];
            EXPECT_FALSE(row_is_clear(glyph, 0)) << name_of(code) << " reaches the top row";
            EXPECT_FALSE(row_is_clear(glyph, 6)) << name_of(code) << " stands on row 6";
            EXPECT_TRUE(row_is_clear(glyph, 7)) << name_of(code) << " leaves row 7 clear";
        }
    }
}

TEST(FontTest, OnlyDescendingSmallLettersReachTheBottomRow) {
    const std::string descenders = "gjpqy";
    for (int code : codes_in(kSmallLetters)) {
        const bool descends = descenders.find(static_cast<char>(code)) != std::string::npos;
        EXPECT_EQ(!row_is_clear(kFont8x8[code], 7), descends) << name_of(code);
        EXPECT_FALSE(row_is_clear(kFont8x8[code], 6)) << name_of(code) << " touches row 6";
    }
}

TEST(FontTest, SymmetricShapesAreMirrorSymmetric) {
    const std::vector<int> codes = {
        'A', 'H', 'I', 'M', 'O', 'T', 'U', 'V', 'W', 'X', 'Y', '8', 'o',
        'v', 'w', 'x', '!', '"', '#', '*', '+', '-', '=', '^', '|', ':',
        3,    // heart
        4,    // diamond
        5,    // club
        6,    // spade
        18,   // up-down arrow
        24,   // up arrow
        127,  // house
        197,  // box drawing light vertical and horizontal
        206,  // box drawing double vertical and horizontal
        219,  // full block
    };
    for (int code : codes) {
        EXPECT_EQ(mirrored_in_own_columns(kFont8x8[code]), kFont8x8[code]) << name_of(code);
    }
}

TEST(FontTest, PairedShapesAreMirrorImages) {
    enum class Relation { kLeftRight, kUpDown, kTransposed };
    struct Pair {
        int a;
        int b;
        Relation relation;
    };
    const Pair pairs[] = {
        {'(', ')', Relation::kLeftRight},  {'[', ']', Relation::kLeftRight},
        {'{', '}', Relation::kLeftRight},  {'<', '>', Relation::kLeftRight},
        {'/', '\\', Relation::kLeftRight}, {16, 17, Relation::kLeftRight},    // triangles
        {26, 27, Relation::kLeftRight},    {174, 175, Relation::kLeftRight},  // arrows, guillemets
        {24, 25, Relation::kUpDown},       {30, 31, Relation::kUpDown},       // arrows, triangles
        {24, 27, Relation::kTransposed},   {25, 26, Relation::kTransposed},   // up-left, down-right
    };
    for (const Pair& pair : pairs) {
        const Glyph& a = kFont8x8[pair.a];
        Glyph image{};
        switch (pair.relation) {
            case Relation::kLeftRight:
                image = mirrored_in_own_columns(a);
                break;
            case Relation::kUpDown:
                image = flipped_in_own_rows(a);
                break;
            case Relation::kTransposed:
                image = transposed(a);
                break;
        }
        EXPECT_EQ(image, kFont8x8[pair.b]) << name_of(pair.a) << " and " << name_of(pair.b);
    }
}

TEST(FontTest, FullBlockIsAllSet) {
    for (int row = 0; row < kSize; ++row) {
        EXPECT_EQ(kFont8x8[219][row], 0xFF) << "row " << row;
    }
}

TEST(FontTest, HalfBlocksSplitTheCell) {
    struct Half {
        int code;
        int set_row, set_col;      // a pixel inside the half
        int clear_row, clear_col;  // a pixel in the other half
        int other_half;
    };
    const Half halves[] = {
        {220, 7, 0, 3, 0, 223},  // lower half, against the upper half
        {221, 0, 3, 0, 4, 222},  // left half, against the right half
    };
    for (const Half& half : halves) {
        SCOPED_TRACE(name_of(half.code));
        const Glyph& glyph = kFont8x8[half.code];
        const Glyph& other = kFont8x8[half.other_half];
        EXPECT_EQ(pixel_count(glyph), 32);
        EXPECT_TRUE(pixel(glyph, half.set_row, half.set_col));
        EXPECT_FALSE(pixel(glyph, half.clear_row, half.clear_col));
        for (int row = 0; row < kSize; ++row) {
            EXPECT_EQ(glyph[row] & other[row], 0) << "row " << row << " overlaps";
            EXPECT_EQ(glyph[row] | other[row], 0xFF) << "row " << row << " has a gap";
        }
    }
}

TEST(FontTest, ShadesCoverAQuarterHalfAndThreeQuarters) {
    EXPECT_EQ(pixel_count(kFont8x8[176]), 16);
    EXPECT_EQ(pixel_count(kFont8x8[177]), 32);
    EXPECT_EQ(pixel_count(kFont8x8[178]), 48);
}

TEST(FontTest, StraightBoxLinesCrossTheCellThroughItsMiddle) {
    const Glyph& horizontal = kFont8x8[196];
    const Glyph& vertical = kFont8x8[179];
    EXPECT_EQ(edge_profile(horizontal, Edge::kLeft), edge_profile(horizontal, Edge::kRight));
    EXPECT_EQ(edge_profile(vertical, Edge::kTop), edge_profile(vertical, Edge::kBottom));
    // Rows 3 and 4 (bits 3 and 4) are the middle of the cell.
    EXPECT_EQ(edge_profile(horizontal, Edge::kLeft), 0x18);
    EXPECT_EQ(edge_profile(vertical, Edge::kTop), 0x18);
    // A double line is two separate lines placed evenly about the middle.
    const int double_horizontal = edge_profile(kFont8x8[205], Edge::kLeft);
    const int double_vertical = edge_profile(kFont8x8[186], Edge::kTop);
    EXPECT_EQ(double_horizontal, double_vertical);
    EXPECT_EQ(transposed(kFont8x8[205]), kFont8x8[186]);
    int reversed = 0;
    for (int i = 0; i < kSize; ++i) reversed |= ((double_vertical >> i) & 1) << (kSize - 1 - i);
    EXPECT_EQ(reversed, double_vertical);
    EXPECT_EQ(double_vertical & 0x18, 0) << "the middle between the two lines is clear";
    EXPECT_EQ(edge_profile(kFont8x8[205], Edge::kRight), double_horizontal);
    EXPECT_EQ(edge_profile(kFont8x8[186], Edge::kBottom), double_vertical);
}

TEST(FontTest, BoxDrawingJoinsItsNeighbours) {
    // Which way each box-drawing character reaches out, and with a single or a double line.
    enum class Arm { kNone, kSingle, kDouble };
    constexpr Arm n = Arm::kNone;
    constexpr Arm s = Arm::kSingle;
    constexpr Arm d = Arm::kDouble;
    struct Box {
        int code;
        Arm up, down, left, right;
    };
    const Box boxes[] = {
        {179, s, s, n, n}, {180, s, s, s, n}, {181, s, s, d, n}, {182, d, d, s, n},
        {183, n, d, s, n}, {184, n, s, d, n}, {185, d, d, d, n}, {186, d, d, n, n},
        {187, n, d, d, n}, {188, d, n, d, n}, {189, d, n, s, n}, {190, s, n, d, n},
        {191, n, s, s, n}, {192, s, n, n, s}, {193, s, n, s, s}, {194, n, s, s, s},
        {195, s, s, n, s}, {196, n, n, s, s}, {197, s, s, s, s}, {198, s, s, n, d},
        {199, d, d, n, s}, {200, d, n, n, d}, {201, n, d, n, d}, {202, d, n, d, d},
        {203, n, d, d, d}, {204, d, d, n, d}, {205, n, n, d, d}, {206, d, d, d, d},
        {207, s, n, d, d}, {208, d, n, s, s}, {209, n, s, d, d}, {210, n, d, s, s},
        {211, d, n, n, s}, {212, s, n, n, d}, {213, n, s, n, d}, {214, n, d, n, s},
        {215, d, d, s, s}, {216, s, s, d, d}, {217, s, n, s, n}, {218, n, s, n, s},
    };
    // An arm must meet the edge exactly where the straight line of its kind does.
    const auto expected = [](Arm arm, int single, int double_line) {
        return arm == Arm::kNone ? 0 : (arm == Arm::kSingle ? single : double_line);
    };
    const int single_vertical = edge_profile(kFont8x8[179], Edge::kTop);
    const int double_vertical = edge_profile(kFont8x8[186], Edge::kTop);
    const int single_horizontal = edge_profile(kFont8x8[196], Edge::kLeft);
    const int double_horizontal = edge_profile(kFont8x8[205], Edge::kLeft);
    for (const Box& box : boxes) {
        SCOPED_TRACE(name_of(box.code));
        const Glyph& glyph = kFont8x8[box.code];
        EXPECT_EQ(edge_profile(glyph, Edge::kTop),
                  expected(box.up, single_vertical, double_vertical));
        EXPECT_EQ(edge_profile(glyph, Edge::kBottom),
                  expected(box.down, single_vertical, double_vertical));
        EXPECT_EQ(edge_profile(glyph, Edge::kLeft),
                  expected(box.left, single_horizontal, double_horizontal));
        EXPECT_EQ(edge_profile(glyph, Edge::kRight),
                  expected(box.right, single_horizontal, double_horizontal));
    }
}

TEST(FontTest, IntegralHalvesJoin) {
    // The top half (244) stacked on the bottom half (245) makes one unbroken stem.
    const int top_half_foot = edge_profile(kFont8x8[244], Edge::kBottom);
    EXPECT_NE(top_half_foot, 0);
    EXPECT_EQ(top_half_foot, edge_profile(kFont8x8[245], Edge::kTop));
}

}  // namespace
}  // namespace pobo
