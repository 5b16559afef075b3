#include "hosts/sdl/key_translation.h"

#include "platform/font.h"

namespace pobo::sdl {

namespace {

Keystroke plain(std::uint8_t byte) {
    return Keystroke{byte, 0, false};
}
Keystroke extended(std::uint8_t scan) {
    return Keystroke{0, scan, true};
}

// The PC/XT scan codes of the letters, as the keyboard BIOS reported them
// with Alt held (Q W E R T Y U I O P = 16-25, A S D F G H J K L = 30-38,
// Z X C V B N M = 44-50).
constexpr std::uint8_t kLetterScan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};

// The other keys of the main block with Alt held, by their place on the
// keyboard: what the keyboard BIOS reported for them (the digit row, - and
// = as 120-131; the punctuation keys, as the enhanced keyboard gave them,
// as their own scan codes: [ 26, ] 27, ; 39, ' 40, ` 41, \ 43, , 51, . 52,
// / 53).
std::optional<std::uint8_t> alt_scan_of_place(SDL_Scancode place) {
    if (place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_0) {
        return static_cast<std::uint8_t>(120 + (place - SDL_SCANCODE_1));
    }
    switch (place) {
        case SDL_SCANCODE_MINUS:
            return 130;
        case SDL_SCANCODE_EQUALS:
            return 131;
        case SDL_SCANCODE_LEFTBRACKET:
            return 26;
        case SDL_SCANCODE_RIGHTBRACKET:
            return 27;
        case SDL_SCANCODE_SEMICOLON:
            return 39;
        case SDL_SCANCODE_APOSTROPHE:
            return 40;
        case SDL_SCANCODE_GRAVE:
            return 41;
        case SDL_SCANCODE_BACKSLASH:
        case SDL_SCANCODE_NONUSHASH:
            return 43;
        case SDL_SCANCODE_COMMA:
            return 51;
        case SDL_SCANCODE_PERIOD:
            return 52;
        case SDL_SCANCODE_SLASH:
            return 53;
        default:
            return std::nullopt;
    }
}

// The cursor block: each key's PC scan code, and the keypad key that is the
// same key with Num Lock off (with Num Lock on the keypad's digits arrive as
// text input).
struct CursorKey {
    SDL_Keycode key = SDLK_UNKNOWN;
    SDL_Keycode keypad_key = SDLK_UNKNOWN;
    std::uint8_t scan = 0;
};
constexpr CursorKey kCursorBlock[] = {
    {SDLK_UP, SDLK_KP_8, 72},          {SDLK_DOWN, SDLK_KP_2, 80},     {SDLK_LEFT, SDLK_KP_4, 75},
    {SDLK_RIGHT, SDLK_KP_6, 77},       {SDLK_HOME, SDLK_KP_7, 71},     {SDLK_END, SDLK_KP_1, 79},
    {SDLK_PAGEUP, SDLK_KP_9, 73},      {SDLK_PAGEDOWN, SDLK_KP_3, 81}, {SDLK_INSERT, SDLK_KP_0, 82},
    {SDLK_DELETE, SDLK_KP_PERIOD, 83},
};

// Keys that have no character: their scan codes (the cursor block and the
// function keys F1-F10).
std::optional<std::uint8_t> scan_of_named_key(SDL_Keycode sym) {
    for (const CursorKey& cursor : kCursorBlock) {
        if (cursor.key == sym) return cursor.scan;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return static_cast<std::uint8_t>(59 + (sym - SDLK_F1));
    return std::nullopt;
}

// The keypad with Num Lock off: the cursor block's scan codes.
std::optional<std::uint8_t> scan_of_keypad_key(SDL_Keycode sym) {
    for (const CursorKey& cursor : kCursorBlock) {
        if (cursor.keypad_key == sym) return cursor.scan;
    }
    return std::nullopt;
}

// Only the left Alt key gives Alt combinations: on most layouts but the US
// one the right Alt key is AltGr (SDL reports it as right Alt on X11),
// whose characters (the German @ { [ ] } \ and the like) arrive as text
// input.
bool alt_held(const SDL_Keysym& key) {
    return (key.mod & KMOD_LALT) != 0;
}

bool is_letter(SDL_Keycode sym) {
    return sym >= SDLK_a && sym <= SDLK_z;
}

// Decodes one UTF-8 sequence at text[i], moving i past it; 0xFFFD for a
// malformed one.
char32_t next_code_point(const char* text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int length = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3;
        value = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;  // stops at the terminator too
        value = (value << 6) | (next & 0x3F);
        ++i;
    }
    return value;
}

std::optional<std::uint8_t> cp437_byte(char32_t code_point) {
    if (code_point >= 0x20 && code_point <= 0x7E) return static_cast<std::uint8_t>(code_point);
    // Only the upper half: the lower control range holds symbols no key
    // types, and its bytes are the control codes of other keys.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (cp437_unicode(static_cast<std::uint8_t>(byte)) == code_point) {
            return static_cast<std::uint8_t>(byte);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Keystroke> keystroke_for_key_down(const SDL_Keysym& key) {
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool alt = alt_held(key);
    const SDL_Keycode sym = key.sym;

    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (alt) return std::nullopt;
            return plain(13);
        case SDLK_ESCAPE:
            return plain(27);
        case SDLK_BACKSPACE:
            return plain(8);
        case SDLK_TAB:
            // Alt+Tab reaches us only while the keyboard is grabbed; the PC
            // gave the program nothing for it that it used.
            if (alt) return std::nullopt;
            return plain(9);
        default:
            break;
    }
    if (const auto scan = scan_of_named_key(sym)) return extended(*scan);
    if ((key.mod & KMOD_NUM) == 0) {
        if (const auto scan = scan_of_keypad_key(sym)) return extended(*scan);
    }
    // Ctrl together with Alt is AltGr on some desktops: its character comes
    // as text input.
    if (is_letter(sym) && ctrl && !alt) return plain(static_cast<std::uint8_t>(sym - SDLK_a + 1));
    if (is_letter(sym) && alt && !ctrl) return extended(kLetterScan[sym - SDLK_a]);
    if (alt && !ctrl) {
        if (const auto scan = alt_scan_of_place(key.scancode)) return extended(*scan);
    }
    return std::nullopt;
}

bool key_down_may_echo_text(const SDL_Keysym& key) {
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool alt = alt_held(key);
    if (ctrl == alt) return false;
    return is_letter(key.sym) || (alt && alt_scan_of_place(key.scancode).has_value());
}

std::string bytes_for_text(const char* utf8) {
    std::string bytes;
    std::size_t i = 0;
    while (utf8[i] != '\0') {
        if (const auto byte = cp437_byte(next_code_point(utf8, i))) {
            bytes.push_back(static_cast<char>(*byte));
        }
    }
    return bytes;
}

}  // namespace pobo::sdl
