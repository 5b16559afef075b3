#include "shell/names.h"

namespace pobo {

std::string quote_for_message(std::string_view text, std::size_t max_shown) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    std::size_t shown = 0;
    for (const char c : text) {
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
        ++shown;
    }
    return out;
}

std::string quoted_for_message(const std::string& text, std::size_t max_chars) {
    return "'" + quote_for_message(text, max_chars) + "'";
}

bool split_forenames(std::string_view text, Forenames& names, std::string& error) {
    const ForenameRuling ruling = rule_forenames(text);
    const std::string at_fault(text.substr(ruling.fault_begin, ruling.fault_size));
    switch (ruling.fault) {
        case ForenameFault::kNone:
            names = Forenames{ruling.names[0], ruling.names[1]};
            return true;
        case ForenameFault::kTooMany:
            error = "at most two names, separated by a comma: " + quoted_for_message(at_fault);
            return false;
        case ForenameFault::kTooLong:
            error = "a forename has at most 12 characters: " + quoted_for_message(at_fault);
            return false;
        case ForenameFault::kNotPrintable:
            error = "a forename may only hold printable ASCII characters: " +
                    quoted_for_message(at_fault);
            return false;
    }
    return false;
}

}  // namespace pobo
