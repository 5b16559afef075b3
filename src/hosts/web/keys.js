// Keys from the page turned into the keystrokes a PC keyboard gave the
// program: characters by the keyboard layout, as code page 437 bytes;
// Enter 13, Esc 27, Backspace 8, Tab 9, Ctrl+letter 1-26; and keys without
// a character as 0 followed by the PC scan code (the cursor block, F1-F10,
// Alt with a key of the main block). Keys the PC gave the program nothing
// for (Shift alone, F11, F12, the system key) are left to the browser.
//
// Linked into the module ahead of everything else (--pre-js); the page
// hands every keydown event to Module.keyDown and lets the browser act on
// the key only when that gives false.

var poboKeystroke = (function () {
    // The PC/XT scan codes of the letters, as the keyboard BIOS reported
    // them with Alt held (Q W E R T Y U I O P = 16-25, A S D F G H J K L =
    // 30-38, Z X C V B N M = 44-50).
    var kLetterScan = [30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                       49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44];
    // Keys without a character: their scan codes. The keypad with Num Lock
    // off gives these same key names.
    var kNamedScan = {
        ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
        PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
        F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    };
    // The other keys of the main block with Alt held, by their place on the
    // keyboard: the digit row, - and = as 120-131; the punctuation keys, as
    // the enhanced keyboard gave them, as their own scan codes.
    var kAltPlaceScan = {
        Digit1: 120, Digit2: 121, Digit3: 122, Digit4: 123, Digit5: 124, Digit6: 125, Digit7: 126,
        Digit8: 127, Digit9: 128, Digit0: 129, Minus: 130, Equal: 131,
        BracketLeft: 26, BracketRight: 27, Semicolon: 39, Quote: 40, Backquote: 41, Backslash: 43,
        IntlHash: 43, Comma: 51, Period: 52, Slash: 53,
    };
    var kControlByte = {Enter: 13, Escape: 27, Esc: 27, Backspace: 8, Tab: 9};
    // Code page 437, bytes 0x80-0xFF, as Unicode. The lower control range
    // holds symbols no key types, and its bytes are other keys' codes.
    var kCp437High =
        '\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4\u00C5' +
        '\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6\u00DC\u00A2\u00A3\u00A5\u20A7\u0192' +
        '\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA\u00BA\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB\u00BB' +
        '\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255D\u255C\u255B\u2510' +
        '\u2514\u2534\u252C\u251C\u2500\u253C\u255E\u255F\u255A\u2554\u2569\u2566\u2560\u2550\u256C\u2567' +
        '\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B\u256A\u2518\u250C\u2588\u2584\u258C\u2590\u2580' +
        '\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5\u2229' +
        '\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A\u207F\u00B2\u25A0\u00A0';

    function plain(byte) { return {first: byte, scan: 0, extended: false}; }
    function extended(scan) { return {first: 0, scan: scan, extended: true}; }

    // The letter a key press stands for, 0-25, or -1: by the layout, or by
    // the key's place when the layout gives no Latin letter with Ctrl or Alt
    // held (some desktops give other characters then).
    function letterOf(event) {
        var key = event.key;
        if (key.length === 1) {
            var lower = key.toLowerCase();
            if (lower >= 'a' && lower <= 'z') return lower.charCodeAt(0) - 97;
        }
        var match = /^Key([A-Z])$/.exec(event.code || '');
        return match ? match[1].charCodeAt(0) - 65 : -1;
    }

    // The code page 437 byte of a typed character, or -1.
    function characterByte(key) {
        var points = Array.from(key);
        if (points.length !== 1) return -1;  // a named key: Shift, F11, Dead, ...
        var code = points[0].codePointAt(0);
        if (code >= 0x20 && code <= 0x7E) return code;
        var index = kCp437High.indexOf(points[0]);
        return index >= 0 ? 0x80 + index : -1;
    }

    function altGraph(event) {
        return typeof event.getModifierState === 'function' && event.getModifierState('AltGraph');
    }

    // The keystroke for a keydown event, or null when the toy takes nothing.
    return function (event) {
        if (event.isComposing || event.metaKey) return null;
        var key = event.key || '';
        // AltGr types characters; some systems report it as Ctrl+Alt.
        var graph = altGraph(event);
        var ctrl = event.ctrlKey && !graph;
        var alt = event.altKey && !graph;

        if (key in kControlByte) {
            // Alt+Enter and Alt+Tab gave the program nothing it used.
            if (alt && (key === 'Enter' || key === 'Tab')) return null;
            return plain(kControlByte[key]);
        }
        if (key in kNamedScan) return extended(kNamedScan[key]);

        var letter = letterOf(event);
        if (ctrl && !alt) return letter >= 0 ? plain(letter + 1) : null;
        if (alt && !ctrl) {
            if (letter >= 0) return extended(kLetterScan[letter]);
            return event.code in kAltPlaceScan ? extended(kAltPlaceScan[event.code]) : null;
        }
        if (ctrl && alt && letter >= 0) return null;
        var byte = characterByte(key);
        return byte >= 0 ? plain(byte) : null;
    };
})();

// What the page and the host share (see page_library.js).
Module.keyQueue = [];       // keystrokes taken from the page, not yet in the machine
Module.keyLog = [];         // {ms, first, scan, extended}: keys as the machine received them
Module.toneLog = [];        // {ms, pageMs, hz, divisor, scheduled}: each change of the speaker's state
Module.waitingForKey = false;
Module.exitStatus = null;

// True when the toy takes the key: the page then keeps it from the browser.
Module.keyDown = function (event) {
    var key = poboKeystroke(event);
    if (key === null) return false;
    Module.keyQueue.push(key);
    if (Module.onKeyQueued) Module.onKeyQueued();
    return true;
};
