// The page's keys as the bytes a PC keyboard gave the program: the web
// host's key translation (src/hosts/web/keys.js), run on its own.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const vm = require('node:vm');

const kSource = fs.readFileSync(path.join(__dirname, '..', '..', 'src', 'hosts', 'web', 'keys.js'), 'utf8');

function loadKeys() {
    const sandbox = {Module: {}};
    vm.runInNewContext(kSource, sandbox);
    return sandbox;
}

// A keydown event as browsers give it.
function keyEvent(key, code, modifiers = {}) {
    return {
        key, code,
        ctrlKey: !!modifiers.ctrl, altKey: !!modifiers.alt, shiftKey: !!modifiers.shift,
        metaKey: !!modifiers.meta, isComposing: !!modifiers.composing,
        getModifierState: (name) => name === 'AltGraph' && !!modifiers.altGraph,
    };
}

// The bytes getch would give: one, or 0 and the scan code.
function bytes(keystroke) {
    if (keystroke === null) return null;
    return keystroke.extended ? [0, keystroke.scan] : [keystroke.first];
}

test('keys become the PC bytes', () => {
    const {poboKeystroke} = loadKeys();
    const table = [
        ['a', 'KeyA', {}, [97]],
        ['A', 'KeyA', {shift: true}, [65]],
        [' ', 'Space', {}, [32]],
        ['/', 'Slash', {}, [47]],
        ["'", 'Quote', {}, [39]],
        ['#', 'Backslash', {}, [35]],
        ['5', 'Numpad5', {}, [53]],
        ['Enter', 'Enter', {}, [13]],
        ['Enter', 'NumpadEnter', {}, [13]],
        ['Escape', 'Escape', {}, [27]],
        ['Backspace', 'Backspace', {}, [8]],
        ['Tab', 'Tab', {}, [9]],
        ['Tab', 'Tab', {shift: true}, [9]],
        ['ArrowUp', 'ArrowUp', {}, [0, 72]],
        ['ArrowDown', 'ArrowDown', {}, [0, 80]],
        ['ArrowLeft', 'ArrowLeft', {}, [0, 75]],
        ['ArrowRight', 'ArrowRight', {}, [0, 77]],
        ['ArrowUp', 'Numpad8', {}, [0, 72]],  // the keypad with Num Lock off
        ['Home', 'Home', {}, [0, 71]],
        ['End', 'End', {}, [0, 79]],
        ['PageUp', 'PageUp', {}, [0, 73]],
        ['PageDown', 'PageDown', {}, [0, 81]],
        ['Insert', 'Insert', {}, [0, 82]],
        ['Delete', 'Delete', {}, [0, 83]],
        ['F1', 'F1', {}, [0, 59]],
        ['F5', 'F5', {}, [0, 63]],
        ['F10', 'F10', {}, [0, 68]],
        ['c', 'KeyC', {ctrl: true}, [3]],
        ['C', 'KeyC', {ctrl: true, shift: true}, [3]],
        ['a', 'KeyA', {ctrl: true}, [1]],
        ['z', 'KeyY', {ctrl: true}, [26]],    // German layout: the letter, not the place
        ['x', 'KeyX', {alt: true}, [0, 45]],
        ['q', 'KeyQ', {alt: true}, [0, 16]],
        ['m', 'KeyM', {alt: true}, [0, 50]],
        ['\u2248', 'KeyX', {alt: true}, [0, 45]],  // Alt+x on a Mac types a symbol
        ['@', 'KeyQ', {ctrl: true, alt: true, altGraph: true}, [64]],  // AltGr on Linux
        ['@', 'Digit2', {ctrl: true, alt: true}, [64]],  // AltGr reported as Ctrl+Alt
        ['\u00E9', 'Digit2', {}, [0x82]],    // e acute, French layout
        ['\u00FC', 'BracketLeft', {}, [0x81]],
        ['\u00A3', 'Digit3', {shift: true}, [0x9C]],
        ['\u00DF', 'Minus', {}, [0xE1]],
    ];
    for (const [key, code, modifiers, expected] of table) {
        assert.deepEqual(bytes(poboKeystroke(keyEvent(key, code, modifiers))), expected,
                         `${key} ${code} ${JSON.stringify(modifiers)}`);
    }
});

test('keys the PC gave the program nothing for are left to the browser', () => {
    const {poboKeystroke} = loadKeys();
    const table = [
        ['Shift', 'ShiftLeft', {shift: true}],
        ['Control', 'ControlLeft', {ctrl: true}],
        ['Alt', 'AltLeft', {alt: true}],
        ['CapsLock', 'CapsLock', {}],
        ['F11', 'F11', {}],
        ['F12', 'F12', {}],
        ['Dead', 'BracketRight', {}],
        ['\u20AC', 'KeyE', {altGraph: true}],  // the euro sign: no code page 437 byte
        ['a', 'KeyA', {meta: true}],
        ['a', 'KeyA', {composing: true}],
        ['+', 'Equal', {ctrl: true}],            // the browser's zoom
        ['a', 'KeyA', {ctrl: true, alt: true}],
        ['Enter', 'Enter', {alt: true}],
        ['Tab', 'Tab', {alt: true}],
    ];
    for (const [key, code, modifiers] of table) {
        assert.equal(poboKeystroke(keyEvent(key, code, modifiers)), null, `${key} ${JSON.stringify(modifiers)}`);
    }
});

test('a key taken goes to the host queue and wakes a waiting program', () => {
    const {Module} = loadKeys();
    let wakes = 0;
    Module.onKeyQueued = () => ++wakes;
    assert.equal(Module.keyDown(keyEvent('F1', 'F1')), true);
    assert.equal(Module.keyDown(keyEvent('Shift', 'ShiftLeft', {shift: true})), false);
    assert.deepEqual([...Module.keyQueue].map(bytes), [[0, 59]]);
    assert.equal(wakes, 1);
});
