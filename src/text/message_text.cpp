/*
 * Rewrites text byte by byte as printable ASCII for messages, cut at a limit, with or without
 * quotes.
 */
#include "text/message_text.h"

namespace pobo {

std::string escaped_for_message(std::string_view text, std::size_t max_shown) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    std::size_t shown = 0;
    for (const char c : text) {
        // Tested before a byte is added, so with a limit of 40 a text of 40 bytes stays whole and
        // one of 41 is cut.
        if (shown == max_shown) return out + "...";
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\') {
            out += "\\\\";
        } else if (c >= ' ' && c <= '~') {
            out += c;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
        // Counts bytes of the text, not characters written: a tab becomes \x09 but counts as one.
        ++shown;
    }
    return out;
}

std::string quoted_for_message(std::string_view text, std::size_t max_shown) {
    return "'" + escaped_for_message(text, max_shown) + "'";
}

}  // namespace pobo
