#include "shell/names.h"

#include <cstdio>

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

std::string quoted_for_message(const std::string& text, std::size_t max_chars) {
    std::string out = "'";
    for (std::size_t i = 0; i < text.size() && i < max_chars; ++i) {
        const char c = text[i];
        if (printable_ascii(c)) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            out += escaped;
        }
    }
    if (text.size() > max_chars) out += "...";
    return out + "'";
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
