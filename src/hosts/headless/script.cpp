/*
 * Turns the text of a key script into a list of steps for the host to play. parse_script goes line
 * by line: the first word picks the command, and key names are looked up by parse_key_name, which
 * other code can call too. The '#' rule of key lines needs a look ahead, done with the same name
 * rules as the real parse so that the two agree. The first bad line throws a ScriptError with its
 * number, so a caller gets either the whole script or none of it.
 */
#include "hosts/headless/script.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "text/message_text.h"

namespace pobo {

namespace {

struct NamedKey {
    const char* name;
    Keystroke key;
};

// A keystroke is built either from a character byte, with scan code 0, or from a scan code, with
// byte 0 and the last field true.
Keystroke byte_key(std::uint8_t b) { return Keystroke{b, 0, false}; }
Keystroke scan_key(std::uint8_t scan) { return Keystroke{0, scan, true}; }

// Space needs a name because lines are split at white space, and Hash gives a '#' that can never
// be taken for a comment.
const NamedKey kNamedKeys[] = {
    {"Esc", byte_key(27)},     {"Enter", byte_key(13)},    {"Backspace", byte_key(8)},
    {"Tab", byte_key(9)},      {"Space", byte_key(32)},    {"Up", scan_key(72)},
    {"Down", scan_key(80)},    {"Left", scan_key(75)},     {"Right", scan_key(77)},
    {"Home", scan_key(71)},    {"End", scan_key(79)},      {"PgUp", scan_key(73)},
    {"PgDn", scan_key(81)},    {"Insert", scan_key(82)},   {"Delete", scan_key(83)},
    {"Hash", byte_key('#')},
};

// PC scan codes of the letters A to Z, for Alt+letter.
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

bool equal_nocase(const std::string& a, const std::string& b) {
    // The sizes must be compared first: std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool parse_number(const std::string& word, std::int64_t& value) {
    // Twelve digits at most keep std::stoll from overflowing and throwing. Signs fail the digit
    // test below, so a parsed value is never negative.
    if (word.empty() || word.size() > 12) return false;
    if (!std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    value = std::stoll(word);
    return true;
}

// Runs of white space count as one gap, so no word is empty; code that looks at w[0] depends on
// this.
std::vector<std::string> split_words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Drops a comment: words from the first one that starts with '#'.
std::vector<std::string> without_comment(std::vector<std::string> words) {
    // Only a '#' that starts a word counts: "wait 5 #x" becomes "wait 5", while "5#x" stays one
    // word and later fails as a number.
    const auto it = std::find_if(words.begin(), words.end(),
                                 [](const std::string& w) { return w[0] == '#'; });
    words.erase(it, words.end());
    return words;
}

bool parse_key_name_or_byte(const std::vector<std::string>& words, std::size_t& i);

// True when words[from..] are all key names (a '#' among them included).
bool all_key_names(const std::vector<std::string>& words, std::size_t from) {
    // With no words left the answer is true, which makes a '#' at the end of a key line the key
    // itself.
    for (std::size_t i = from; i < words.size(); ++i) {
        if (words[i] == "#") continue;
        if (!parse_key_name_or_byte(words, i)) return false;
    }
    return true;
}

bool parse_key_name_or_byte(const std::vector<std::string>& words, std::size_t& i) {
    Keystroke key;
    if (words[i] != "byte") return parse_key_name(words[i], key);
    std::int64_t n = -1;
    if (i + 1 >= words.size() || !parse_number(words[i + 1], n) || n > 255) return false;
    // Steps onto the number, so that the caller's loop moves past both words of "byte 13".
    ++i;
    return true;
}

}  // namespace

bool parse_key_name(const std::string& name, Keystroke& key) {
    // Single characters are taken before the names and keep their case: "a" is 97, "A" is 65, and
    // "F" alone is the letter.
    if (name.size() == 1 && name[0] > ' ' && name[0] <= '~') {
        key = byte_key(static_cast<std::uint8_t>(name[0]));
        return true;
    }
    for (const NamedKey& named : kNamedKeys) {
        if (equal_nocase(name, named.name)) {
            key = named.key;
            return true;
        }
    }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        std::int64_t n = 0;
        if (parse_number(name.substr(1), n) && n >= 1 && n <= 10) {
            // F10 is 68; F11 and above are refused by the range check.
            key = scan_key(static_cast<std::uint8_t>(58 + n));  // F1 is 59
            return true;
        }
    }
    if (name.size() == 6 && std::isalpha(static_cast<unsigned char>(name[5]))) {
        const int letter = std::toupper(static_cast<unsigned char>(name[5])) - 'A';
        if (equal_nocase(name.substr(0, 5), "Ctrl-")) {
            // Control codes count from 1, so Ctrl-C is byte 3, and Ctrl-M is 13, the same
            // keystroke as Enter.
            key = byte_key(static_cast<std::uint8_t>(letter + 1));
            return true;
        }
    }
    if (name.size() == 5 && std::isalpha(static_cast<unsigned char>(name[4])) &&
        equal_nocase(name.substr(0, 4), "Alt-")) {
        // The letter check above must come first, as the letter is the index into the table: C is
        // 2, scan code 46.
        key = scan_key(kLetterScan[std::toupper(static_cast<unsigned char>(name[4])) - 'A']);
        return true;
    }
    return false;
}

Script parse_script(const std::string& text) {
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    Script script;
    // Left in place, the mark would become part of the first word and make its command unknown.
    std::istringstream in(text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0
                              ? text.substr(kByteOrderMark.size())
                              : text);
    std::string raw;
    int line_number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so error messages give the line's
        // place in the whole text.
        ++line_number;
        // For CRLF text. A type line is read from raw, where a leftover carriage return would be
        // refused as unprintable.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::vector<std::string> words = split_words(raw);
        if (words.empty() || words[0][0] == '#') continue;
        // A copy, because words is replaced further down while command is still in use.
        const std::string command = words[0];
        ScriptStep step;
        if (command == "type") {
            // Only white space can stand before the command, so the first "type" found is the
            // command itself. One separator is skipped and further ones are typed: two spaces
            // before "hi" give a space, h, i.
            const std::size_t start = raw.find("type") + 4;
            std::string typed = start < raw.size() ? raw.substr(start + 1) : std::string();
            while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.pop_back();
            if (typed.empty()) throw ScriptError(line_number, "type needs some text");
            for (const char c : typed) {
                const auto b = static_cast<std::uint8_t>(c);
                // A tab inside the text and the bytes of non-ASCII characters are refused here as
                // well; Enter has to come from a key line.
                if (b < 32 || b > 126) throw ScriptError(line_number, "type takes printable ASCII text");
                step.keys.push_back(byte_key(b));
            }
        } else if (command == "key") {
            for (std::size_t i = 1; i < words.size(); ++i) {
                Keystroke key;
                const std::string& w = words[i];
                if (w == "#") {
                    // The '#' key itself when nothing but key names follow.
                    if (all_key_names(words, i + 1)) {
                        step.keys.push_back(byte_key('#'));
                        continue;
                    }
                    break;
                }
                if (w[0] == '#') break;
                if (w == "byte") {
                    std::int64_t n = -1;
                    if (i + 1 >= words.size() || !parse_number(words[i + 1], n) || n > 255) {
                        throw ScriptError(line_number, "byte needs a number from 0 to 255");
                    }
                    step.keys.push_back(byte_key(static_cast<std::uint8_t>(n)));
                    // Without this the number would be read as a key name next, and "byte 5" would
                    // also send the character 5.
                    ++i;
                    continue;
                }
                if (!parse_key_name(w, key)) {
                    throw ScriptError(line_number,
                                      "unknown key name " + quoted_for_message(w, 60));
                }
                step.keys.push_back(key);
            }
            // Also reached when a comment follows at once, as in "key #note".
            if (step.keys.empty()) throw ScriptError(line_number, "key needs at least one key name");
        } else {
            // Done only here, since type and key lines treat '#' by their own rules.
            words = without_comment(words);
            if (command == "wait" || command == "at") {
                std::int64_t ms = 0;
                if (words.size() != 2 || !parse_number(words[1], ms)) {
                    throw ScriptError(line_number, command + " needs one whole number of milliseconds");
                }
                // The limit holds for one step, not for the sum of several waits: 86400000 passes,
                // 86400001 does not.
                if (ms > kMaxVirtualMs) {
                    throw ScriptError(line_number, command + " takes at most " +
                                                       std::to_string(kMaxVirtualMs) +
                                                       " ms (24 hours), the longest run");
                }
                step.kind = command == "wait" ? ScriptStep::Kind::kWait : ScriptStep::Kind::kAt;
                step.ms = ms;
            } else if (command == "idle") {
                if (words.size() != 1) throw ScriptError(line_number, "idle takes nothing");
                step.kind = ScriptStep::Kind::kIdle;
            } else {
                // Commands must match in case, unlike the named keys: "Wait" ends up here.
                throw ScriptError(line_number,
                                  "unknown command " + quoted_for_message(command, 60));
            }
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

}  // namespace pobo
