#include "hosts/web/names.h"

#include "shell/names.h"

namespace pobo::web {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The address's %XX written as the bytes they stand for. False for a %
// without two hexadecimal digits after it.
bool percent_decoded(const std::string& text, std::string& decoded) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

}  // namespace

bool names_from_page(const std::string& text, ProgramConfig& config, std::string& error) {
    std::string decoded;
    if (!percent_decoded(text, decoded)) {
        error = "a % in the address must be followed by two hexadecimal digits";
        return false;
    }
    // The rule every way of giving the names follows; the reasons are worded
    // for the page's start card.
    const ForenameRuling ruling = rule_forenames(decoded);
    switch (ruling.fault) {
        case ForenameFault::kNone:
            config.forename_1 = ruling.names[0];
            config.forename_2 = ruling.names[1];
            return true;
        case ForenameFault::kTooMany:
            error = "at most two names, with a comma between them";
            return false;
        case ForenameFault::kTooLong:
            error = "a name has at most 12 characters";
            return false;
        case ForenameFault::kNotPrintable:
            error =
                "a name may only hold plain letters, digits, spaces and punctuation, no accents";
            return false;
    }
    return false;
}

}  // namespace pobo::web
