/*
 * Turns the ruling that rule_forenames gives on a text into two strings, or into a one-clause
 * reason that quotes the part at fault.
 */
#include "shell/names.h"

#include "text/message_text.h"

namespace pobo {

bool split_forenames(std::string_view text, Forenames& names, std::string& error) {
    const ForenameRuling ruling = rule_forenames(text);
    const std::string at_fault(text.substr(ruling.fault_begin, ruling.fault_size));
    switch (ruling.fault) {
        case ForenameFault::kNone:
            // Each name in the ruling is zero-filled after its letters, so it converts as a C
            // string; a name not given becomes an empty string: "ANNA" gives ANNA and "".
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
