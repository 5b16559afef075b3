// The child's names from the page's address (web/names.js, checked by the
// toy in src/hosts/web/names.cpp): #names=anna,ben greets ANNA and BEN as
// `pobo-replay --forenames ANNA,BEN` does, the page remembers them, #names=
// forgets them, and names the toy cannot use leave a note and the built-in
// names (none in this build). In Chromium or Firefox (POBO_BROWSER).
'use strict';

const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');

const {launchBrowser} = require('./browser.js');
const {startServer, waitUntil, waitForIdle, captureScreen, screenDifference, replayOfPage} =
    require('./touch_driver.js');

const kStoreKey = 'pobo-klimpa-names';

let shared = null;   // the page's server
let browser = null;  // one browser profile: what the page remembers stays between the tests
let page = null;

before(async () => {
    shared = await startServer();
    browser = await launchBrowser({viewport: {width: 800, height: 600}});
    page = browser.page;
    page.problems = [];
    page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
});

after(async () => {
    if (browser) await browser.close();
    if (shared) shared.close();
});

// Opens the page with this fragment and says which names it took, and
// the note on its start card.
async function open(fragment) {
    // A new fragment alone would not load the page again.
    await page.goto('about:blank');
    await page.goto(shared.url(fragment));
    await waitUntil(page, () => window.pobo.state === 'ready' && window.poboNames);
    await page.evaluate(() => window.poboNames.checked);
    return page.evaluate((key) => ({
        args: window.poboNames.args(), from: window.poboNames.from,
        note: document.getElementById('names-note') ? document.getElementById('names-note').innerText : '',
        remembered: localStorage.getItem(key),
    }), kStoreKey);
}

// Starts the toy and presses the keys, each once the program waits; gives
// the screen after each, and the replay of the same keys.
async function play(keys, forenames) {
    await page.keyboard.press('Enter');  // the page's first key starts the toy
    await waitForIdle(page, 0);
    const captures = [];
    for (const key of keys) {
        await page.keyboard.press(key);
        await waitForIdle(page, captures.length + 1);
        captures.push(await captureScreen(page, key));
    }
    const replay = await replayOfPage(page, forenames);
    captures.forEach((capture, i) => {
        const expected = i + 1 < keys.length ? replay.screenAt(replay.keyTimesMs[i + 1]) : replay.finalScreen;
        assert.equal(screenDifference(capture, expected), null, `after ${capture.name}`);
    });
    return {captures, replay};
}

// The greeting after the first key (a space, which runs nothing): it names
// the second name first.
async function greeting(forenames) {
    const {captures} = await play(['Space'], forenames);
    return captures[0];
}

test('#names=anna,ben greets BEN and ANNA, and V grows the letters of the name typed', async () => {
    const found = await open('#names=anna,ben');
    assert.deepEqual(found, {args: ['anna,ben'], from: 'address', note: '', remembered: 'anna,ben'});
    // Space: the greeting names BEN; V: his name small; B E N E: his letters grow.
    const {captures, replay} = await play(['Space', 'v', 'b', 'e', 'n', 'e'], 'ANNA,BEN');
    const unnamed = await replayOfPage(page);
    assert.notEqual(screenDifference(captures[0], unnamed.screenAt(unnamed.keyTimesMs[1])), null,
                    'the greeting does not show the name');
    assert.ok(!Buffer.from(captures[1].rgba).equals(Buffer.from(captures[5].rgba)), 'no letter grew');
    assert.match(replay.endLine, /waiting for a key/);
    assert.deepEqual(page.problems, []);
});

test('the names are remembered for the next visit, a new address counts at once, and #names= forgets them', async () => {
    assert.deepEqual(await open(''), {args: ['anna,ben'], from: 'remembered', note: '', remembered: 'anna,ben'});
    await greeting('ANNA,BEN');

    // Written into the address of the open page: taken at once.
    await page.evaluate(() => { location.hash = '#names=carl'; });
    await waitUntil(page, () => window.poboNames && window.poboNames.from === 'address');
    await page.evaluate(() => window.poboNames.checked);
    assert.deepEqual(await page.evaluate((key) => [window.poboNames.args(), localStorage.getItem(key)], kStoreKey),
                     [['carl'], 'carl']);

    assert.deepEqual(await open('#names='), {args: [], from: 'build', note: '', remembered: null});
    await greeting(undefined);
    assert.deepEqual(await open(''), {args: [], from: 'build', note: '', remembered: null});
    assert.deepEqual(page.problems, []);
});

test('names the toy cannot use leave a note and the built-in names, and the remembered ones stay', async () => {
    await open('#names=CARL');
    const cases = [
        {value: 'ABCDEFGHIJKLM', reason: 'a name has at most 12 characters', play: true},
        {value: 'AN%07NA', reason: 'no accents', play: true},
        {value: 'A,B,C', reason: 'at most two names'},
        {value: 'REN%C3%A9', reason: 'no accents'},
        {value: 'REN\u00E9', reason: 'no accents'},  // the browser writes it as %C3%A9
        {value: '100%', reason: 'two hexadecimal digits'},
    ];
    for (const c of cases) {
        const found = await open(`#names=${c.value}`);
        assert.deepEqual(found.args, [], c.value);
        assert.equal(found.remembered, 'CARL', c.value);
        assert.ok(found.note.includes('in the address') && found.note.includes(c.reason), `${c.value}: ${found.note}`);
        if (c.play) await greeting(undefined);
    }
    // Remembered names spoilt by hand: the note, and they are forgotten.
    await page.evaluate((key) => localStorage.setItem(key, 'AN%00NA'), kStoreKey);
    const found = await open('');
    assert.deepEqual({...found, note: undefined}, {args: [], from: 'remembered', note: undefined, remembered: null});
    assert.match(found.note, /remembered.*no accents/);
    await greeting(undefined);
    assert.deepEqual(page.problems, []);
});
