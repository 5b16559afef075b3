// A keyboard for the Wayland tests: one virtual keyboard (wlroots'
// virtual-keyboard protocol) with one full US keymap for its whole life,
// typing what its standard input asks, one line at a time:
//
//   key CODE        press and release the key with this evdev code
//   alt CODE        the same with Alt held (ctrl CODE, super CODE alike)
//   sym MODS KEYSYM the key of the US keymap whose unshifted keysym is
//                   KEYSYM (an X keysym name: a, F1, KP_Home), with MODS:
//                   none, or shift, ctrl or alt held down as a person
//                   would (the modifier's own key pressed first, released
//                   last), or numlock (Num Lock on for the key, off after)
//
// After each line the compositor has taken the key (a round trip) and the
// line "done" is printed, so a test waits on that instead of a guess.
// A keyboard that comes and goes with each key (as a typing tool's does)
// sends the focused window a new keymap each time; SDL 2.26 does not always
// survive that, and no real keyboard does it.
//
//   pobo-wayland-keyboard < commands
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The protocol's two interfaces, written out here: the protocol's XML
// comes with the compositor's sources, not with a Debian package.
extern const wl_interface virtual_keyboard_interface;

const wl_interface* create_types[] = {&wl_seat_interface, &virtual_keyboard_interface};
const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr};

const wl_message manager_requests[] = {{"create_virtual_keyboard", "on", create_types}};
const wl_interface manager_interface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, manager_requests, 0, nullptr};

const wl_message keyboard_requests[] = {
    {"keymap", "uhu", no_types},
    {"key", "uuu", no_types},
    {"modifiers", "uuuu", no_types},
    {"destroy", "", no_types},
};
const wl_interface virtual_keyboard_interface = {"zwp_virtual_keyboard_v1", 1, 4,
                                                 keyboard_requests,         0, nullptr};

enum Request : std::uint32_t { kKeymap = 0, kKey = 1, kModifiers = 2, kDestroy = 3 };

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

void note_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                 std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, "wl_seat") == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, manager_interface.name) == 0) {
        globals->manager =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
    }
}

void ignore_removed(void*, wl_registry*, std::uint32_t) {}

// The keymap's text in shared memory, as the protocol hands it over.
int keymap_file(const std::string& text) {
    const int fd = memfd_create("pobo-keymap", MFD_CLOEXEC);
    if (fd < 0) return -1;
    const auto size = static_cast<ssize_t>(text.size() + 1);
    if (write(fd, text.c_str(), static_cast<std::size_t>(size)) != size) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The evdev code of the key whose first level, in the first layout, is
// KEYSYM; 0 when the keymap has no such key (a dead key on a US keymap).
std::uint32_t code_of(xkb_keymap* keymap, xkb_keysym_t keysym) {
    // xkb keycodes are evdev codes plus 8 (the X server's offset).
    constexpr xkb_keycode_t kEvdevOffset = 8;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        if (count == 1 && syms[0] == keysym && code >= kEvdevOffset) return code - kEvdevOffset;
    }
    return 0;
}

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "pobo-wayland-keyboard: no Wayland display\n");
        return 1;
    }
    Globals globals;
    static const wl_registry_listener listener{note_global, ignore_removed};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fprintf(stderr, "pobo-wayland-keyboard: the compositor has no virtual keyboards\n");
        return 1;
    }

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{nullptr, "pc105", "us", nullptr, nullptr};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        std::fprintf(stderr, "pobo-wayland-keyboard: no US keymap (xkb-data)\n");
        return 1;
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const std::string keymap_text = text;
    std::free(text);
    const std::uint32_t alt = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT);
    const std::uint32_t ctrl = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    const std::uint32_t super = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_LOGO);

    auto* keyboard = wl_proxy_marshal_constructor(globals.manager, 0, &virtual_keyboard_interface,
                                                  globals.seat, nullptr);
    const int fd = keymap_file(keymap_text);
    wl_proxy_marshal(keyboard, kKeymap, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                     static_cast<std::uint32_t>(keymap_text.size() + 1));
    close(fd);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    const std::uint32_t shift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    const std::uint32_t numlock = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_NUM);
    // evdev codes (linux/input-event-codes.h): KEY_LEFTSHIFT, KEY_LEFTCTRL,
    // KEY_LEFTALT, KEY_NUMLOCK.
    constexpr std::uint32_t kShiftKey = 42;
    constexpr std::uint32_t kCtrlKey = 29;
    constexpr std::uint32_t kAltKey = 56;
    constexpr std::uint32_t kNumLockKey = 69;

    std::uint32_t time_ms = 0;
    const auto send_key = [&](std::uint32_t code, std::uint32_t state) {
        wl_proxy_marshal(keyboard, kKey, time_ms += 10, code, state);
    };
    const auto tap = [&](std::uint32_t code) {
        send_key(code, WL_KEYBOARD_KEY_STATE_PRESSED);
        send_key(code, WL_KEYBOARD_KEY_STATE_RELEASED);
    };
    const auto set_modifiers = [&](std::uint32_t depressed, std::uint32_t locked) {
        wl_proxy_marshal(keyboard, kModifiers, depressed, 0u, locked, 0u);
    };
    // Types "sym MODS KEYSYM"; false when the line cannot be typed.
    const auto type_keysym = [&](const std::string& mods, const std::string& name) {
        const xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        const std::uint32_t code = keysym == XKB_KEY_NoSymbol ? 0 : code_of(keymap, keysym);
        if (code == 0) return false;
        std::uint32_t held_key = 0;
        std::uint32_t held_mask = 0;
        if (mods == "shift") held_key = kShiftKey, held_mask = shift;
        if (mods == "ctrl") held_key = kCtrlKey, held_mask = ctrl;
        if (mods == "alt") held_key = kAltKey, held_mask = alt;
        if (mods == "numlock") {
            tap(kNumLockKey);
            set_modifiers(0, numlock);
            tap(code);
            tap(kNumLockKey);
            set_modifiers(0, 0);
            return true;
        }
        if (held_key == 0 && mods != "none") return false;
        if (held_key != 0) {
            send_key(held_key, WL_KEYBOARD_KEY_STATE_PRESSED);
            set_modifiers(held_mask, 0);
        }
        tap(code);
        if (held_key != 0) {
            send_key(held_key, WL_KEYBOARD_KEY_STATE_RELEASED);
            set_modifiers(0, 0);
        }
        return true;
    };

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string what;
        if (!(words >> what)) continue;
        if (what == "sym") {
            std::string mods;
            std::string name;
            words >> mods >> name;
            const bool typed = type_keysym(mods, name);
            if (wl_display_roundtrip(display) < 0) break;
            if (typed) {
                std::printf("done\n");
            } else {
                std::printf("done: cannot type %s %s\n", mods.c_str(), name.c_str());
            }
            std::fflush(stdout);
            continue;
        }
        std::uint32_t code = 0;
        if (!(words >> code)) continue;
        std::uint32_t mods = 0;
        if (what == "alt") mods = alt;
        if (what == "ctrl") mods = ctrl;
        if (what == "super") mods = super;
        if (mods != 0) wl_proxy_marshal(keyboard, kModifiers, mods, 0u, 0u, 0u);
        wl_proxy_marshal(keyboard, kKey, time_ms += 10, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_proxy_marshal(keyboard, kKey, time_ms += 10, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        if (mods != 0) wl_proxy_marshal(keyboard, kModifiers, 0u, 0u, 0u, 0u);
        if (wl_display_roundtrip(display) < 0) break;
        std::printf("done\n");
        std::fflush(stdout);
    }
    wl_proxy_marshal(keyboard, kDestroy);
    wl_proxy_destroy(keyboard);
    wl_display_roundtrip(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    wl_display_disconnect(display);
    return 0;
}
