#include "hosts/web/names.h"

namespace pobo::web {

namespace {

// greeted_name holds 12 characters and its terminator.
constexpr std::size_t kMaxNameLength = 12;
constexpr std::size_t kMaxNames = 2;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool names_from_page(const std::string& text, ProgramConfig& config, std::string& error) {
    std::string names[kMaxNames];
    std::size_t count = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            const int high = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                error = "a % in the address must be followed by two hexadecimal digits";
                return false;
            }
            c = high * 16 + low;
            i += 2;
        }
        if (c == ',') {
            if (count == kMaxNames) {
                error = "at most two names, with a comma between them";
                return false;
            }
            ++count;
            continue;
        }
        if (c < ' ' || c > '~') {
            error =
                "a name may only hold plain letters, digits, spaces and punctuation, no accents";
            return false;
        }
        std::string& name = names[count - 1];
        if (name.size() == kMaxNameLength) {
            error = "a name has at most 12 characters";
            return false;
        }
        name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    config.forename_1 = names[0];
    config.forename_2 = names[1];
    return true;
}

}  // namespace pobo::web
