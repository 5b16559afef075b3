// The page's keys as the bytes a PC keyboard gave the program: every row
// of the key table (tests/keys/key_table.txt) pressed in the browser, as
// the machine received it; the full screen and keyboard lock the page asks
// for at its first key and gives back at the end; and the web host's key
// translation (src/hosts/web/keys.js) run on its own, for layouts and
// modifiers the browser's key presses do not reach.
//
//   POBO_WEB_DIR   the built page (default build-web/web)
//   POBO_BROWSER   chromium (default) or firefox (browser.js): Firefox
//                  presses the rows its input can send, and has no
//                  keyboard lock
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const vm = require('node:vm');

const {serve} = require('../serve.js');
const {launchBrowser} = require('./browser.js');
const {readKeyTable, keystrokesTaken, differencesFromTable} = require('./key_table.js');

const kWebDir = process.env.POBO_WEB_DIR || path.join(__dirname, '..', '..', 'build-web', 'web');

const kSource = fs.readFileSync(path.join(__dirname, '..', '..', 'src', 'hosts', 'web', 'keys.js'), 'utf8');
// The code page's characters that keys.js reads, as the page's build wrote
// them from the font file.
const kCodePage = path.join(kWebDir, '..', 'generated', 'web', 'code_page.js');

function loadKeys() {
    const sandbox = {Module: {}};
    vm.runInNewContext(fs.readFileSync(kCodePage, 'utf8'), sandbox);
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
        ['\u00A0', 'Space', {alt: true, altGraph: true}, [0xFF]],  // no-break space, the last code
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
        ['\u263A', 'KeyS', {altGraph: true}],  // a smiling face: only a symbol of the control range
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

// --- the page in the browser -------------------------------------------------

// Before the page's own scripts: notes each lock request and release the
// page makes (the browser still does them), and the key and code of the
// last keydown the page saw.
function watchPage() {
    window.poboLocks = [];
    const note = (what, object, name) => {
        const original = object[name];
        if (typeof original !== 'function') return;
        object[name] = function (...args) {
            window.poboLocks.push(what);
            return original.apply(this, args);
        };
    };
    note('full screen', Element.prototype, 'requestFullscreen');
    note('full screen left', Document.prototype, 'exitFullscreen');
    if (navigator.keyboard) {
        note('keyboard lock', navigator.keyboard, 'lock');
        note('keyboard unlock', navigator.keyboard, 'unlock');
    }
    window.addEventListener('keydown', (event) => {
        window.poboLastKey = {key: event.key, code: event.code};
    }, true);
}

// One key press through the browser's input, as the table's row has it
// (Chromium's DevTools protocol: the key, code and modifiers exactly, Num
// Lock included, which a US layout's key names cannot say). Another
// browser gets a send function of its own beside this one.
async function sendByDevTools(session, row) {
    const modifiers = {none: 0, numlock: 0, alt: 1, ctrl: 2, shift: 8}[row.mods];
    const character = row.webKey.length === 1 && (modifiers & 3) === 0;
    const common = {key: row.webKey, code: row.webCode, modifiers,
                    location: row.webCode.startsWith('Numpad') ? 3 : 0};
    await session.send('Input.dispatchKeyEvent', {
        type: character ? 'keyDown' : 'rawKeyDown', ...common, ...(character ? {text: row.webKey} : {})});
    await session.send('Input.dispatchKeyEvent', {type: 'keyUp', ...common});
}

// Firefox's input (WebDriver BiDi through puppeteer) names a key by one
// value, not by its key and code apart: a keypad key by its code (the
// keypad's character, as with Num Lock on), any other key by its key.
// Shift, Ctrl or Alt is held around it as the row says.
const kHeld = {shift: 'Shift', ctrl: 'Control', alt: 'Alt'};
function firefoxKeyName(row) {
    return row.webCode.startsWith('Numpad') ? row.webCode : row.webKey;
}
async function sendByWebDriver(keyboard, row) {
    const held = kHeld[row.mods];
    if (held) await keyboard.down(held);
    await keyboard.down(firefoxKeyName(row));
    await keyboard.up(firefoxKeyName(row));
    if (held) await keyboard.up(held);
}

// The rows a browser's input can send with the table's key and code:
// Chromium's all; in Firefox not the keypad's cursor keys of Num Lock off
// (Home on Numpad7...: its input knows no Num Lock, a keypad digit key
// always comes with its character; the keypad's Enter and operators are
// sent). Each row left out is printed with the reason.
function rowsTheBrowserCanSend(engine, rows, print) {
    if (engine !== 'firefox') return rows;
    return rows.filter((row) => {
        const keypadWithoutNumLock = row.webCode.startsWith('Numpad') && row.mods !== 'numlock' &&
                                     row.webKey.length > 1 && row.webKey !== 'Enter';
        if (keypadWithoutNumLock) {
            print(`left out in Firefox: ${row.webKey} ${row.webCode} (table line ${row.line}): ` +
                  'its input has no Num Lock off, a keypad key gives its character');
        }
        return !keypadWithoutNumLock;
    });
}

test('every key of the table gives the page the table\'s bytes; full screen and the keyboard lock are asked for at the first key and given back at the end', async (t) => {
    const server = await serve(kWebDir, 0);
    const browser = await launchBrowser();
    try {
        const {context, page, engine} = browser;
        if (engine === 'firefox') {
            await page.raw.evaluateOnNewDocument(watchPage);
        } else {
            await context.addInitScript(watchPage);
        }
        const problems = [];
        page.on('pageerror', (error) => problems.push(error.message));
        await page.goto(`http://127.0.0.1:${server.address().port}/index.html?time=0&log`);
        await page.waitForFunction(() => window.pobo.state === 'ready', null, {timeout: 30000});
        const session = engine === 'firefox' ? null : await context.newCDPSession(page);
        const send = (row) => (engine === 'firefox' ? sendByWebDriver(page.raw.keyboard, row)
                                                    : sendByDevTools(session, row));
        // Firefox has no keyboard lock (navigator.keyboard.lock): there the
        // page can only ask for full screen. And headless Firefox denies
        // full screen to a document without focus, which its documents never
        // have: there the page's request is checked, and nothing is given
        // back. Chromium must have both.
        const canLock = await page.evaluate(() => typeof navigator.keyboard?.lock === 'function');
        const canFullScreen = await page.evaluate(() => document.hasFocus());
        if (engine === 'chromium') {
            assert.deepEqual({canLock, canFullScreen}, {canLock: true, canFullScreen: true}, 'Chromium');
        }
        const atStart = ['full screen', ...(canLock ? ['keyboard lock'] : [])];
        const atEnd = [...atStart, ...(canLock ? ['keyboard unlock'] : []),
                       ...(canFullScreen ? ['full screen left'] : [])];
        if (!canLock || !canFullScreen) {
            t.diagnostic(`${engine}: ${canLock ? '' : 'no keyboard lock; '}` +
                         `${canFullScreen ? '' : 'no full screen without focus (only the request is checked)'}`);
        }

        // The first key starts the toy; it is not the program's.
        assert.deepEqual(await page.evaluate(() => window.poboLocks), []);
        await send({mods: 'none', webKey: ' ', webCode: 'Space'});
        await page.waitForFunction(() => window.pobo.state === 'running' && window.pobo.module.waitingForKey,
                                   null, {timeout: 30000});
        // The lock follows once full screen has come; a page that never
        // asks for it is named by the comparison below.
        await page.waitForFunction((wanted) => window.poboLocks.length >= wanted, atStart.length,
                                   {timeout: 30000}).catch(() => {});
        assert.deepEqual(await page.evaluate(() => window.poboLocks), atStart, 'the page\'s first key');
        if (canFullScreen) {
            await page.waitForFunction(() => document.fullscreenElement === document.documentElement, null,
                                       {timeout: 30000}).catch(() => {});
            assert.equal(await page.evaluate(() => document.fullscreenElement === document.documentElement), true,
                         'the page is not full screen');
        }

        const rows = rowsTheBrowserCanSend(engine, readKeyTable().filter((row) => row.webKey !== null),
                                           (line) => t.diagnostic(line));
        const spans = [];
        const sentAs = [];
        for (const row of rows) {
            if (row === rows[rows.length - 1]) {
                // The last row, Ctrl-C, ends the toy: it is pressed once the
                // program waits for a key with nothing typed ahead, so that
                // the machine's buffer of 15 keystrokes has room for it.
                await page.waitForFunction(() => {
                    const m = window.pobo.module;
                    return m.keyQueue.length === 0 && m.waitingForKey;
                }, null, {timeout: 60000});
            }
            const before = await keystrokesTaken(page);
            await send(row);
            spans.push([before, await keystrokesTaken(page)]);
            sentAs.push(await page.evaluate(() => window.poboLastKey));
        }
        // Every keystroke has been taken into the machine once the toy has
        // ended.
        await page.waitForFunction(() => window.pobo.state === 'ended', null, {timeout: 60000});
        const log = await page.evaluate(() => [...window.pobo.module.keyLog, ...window.pobo.module.keyQueue]);
        const nameOf = (row) => `${row.mods === 'none' ? '' : row.mods + '+'}${JSON.stringify(row.webKey)} ${row.webCode}`;
        const differences = differencesFromTable('page', rows, spans, log, nameOf);
        rows.forEach((row, i) => {
            if (sentAs[i].key !== row.webKey || sentAs[i].code !== row.webCode) {
                differences.push(`the browser gave key ${JSON.stringify(sentAs[i].key)} ${sentAs[i].code} ` +
                                 `for ${nameOf(row)} (table line ${row.line})`);
            }
        });
        assert.deepEqual(differences, []);
        assert.deepEqual(await page.evaluate(() => window.poboLocks), atEnd, 'the end');
        assert.deepEqual(problems, []);
    } finally {
        await browser.close();
        server.close();
    }
});
