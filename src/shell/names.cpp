#include "shell/names.h"

namespace pobo {

namespace {

bool printable_ascii(char c) {
    return c >= ' ' && c <= '~';
}

}  // namespace

std::string trim_blanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string quote_for_message(std::string_view text, std::size_t max_shown) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    std::size_t shown = 0;
    for (const char c : text) {
        if (shown == max_shown) return out + "...";
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\') {
            out += "\\\\";
        } else if (printable_ascii(c)) {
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

std::string forename_problem(const std::string& name) {
    if (name.size() > kMaxForenameLength) {
        return "a forename has at most 12 characters: " + quoted_for_message(name);
    }
    for (const char c : name) {
        if (!printable_ascii(c)) {
            return "a forename may only hold printable ASCII characters: " +
                   quoted_for_message(name);
        }
    }
    return "";
}

bool split_forenames(const std::string& text, Capitals capitals, Forenames& names,
                     std::string& error) {
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos && text.find(',', comma + 1) != std::string::npos) {
        error = "at most two names, separated by a comma: " + quoted_for_message(text);
        return false;
    }
    Forenames split{trim_blanks(text.substr(0, comma)),
                    comma == std::string::npos ? "" : trim_blanks(text.substr(comma + 1))};
    for (std::string* name : {&split.first, &split.second}) {
        error = forename_problem(*name);
        if (!error.empty()) return false;
        if (capitals == Capitals::kMake) {
            for (char& c : *name) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
        }
    }
    names = split;
    return true;
}

}  // namespace pobo
