// Keys from the page turned into the keystrokes a PC keyboard gave the
// program: characters by the keyboard layout, as code page 437 bytes;
// Enter 13, Esc 27, Backspace 8, Tab 9, Ctrl+letter 1-26; and keys without
// a character as 0 followed by the PC scan code (the cursor block, F1-F10,
// Alt with a key of the main block). Keys the PC gave the program nothing
// for (Shift alone, F11, F12, the system key) are left to the browser.
//
// Linked into the module ahead of everything else (--pre-js), after the
// code page's characters (poboCodePage, code_page.js); the page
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
        // Only the upper half of the code page (poboCodePage, written by the
        // build from the font file): the lower control range holds symbols no
        // key types, and its bytes are other keys' codes.
        var index = poboCodePage.indexOf(points[0], 0x80);
        return index >= 0x80 ? index : -1;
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
