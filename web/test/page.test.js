// The web build end to end, in Debian's Chromium or firefox-esr
// (POBO_BROWSER, web/test/browser.js): the page is played with
// real key presses and compared, screen by screen and tone by tone, with
// pobo-replay fed the same keys at the same machine times. Screens are
// compared twice: as the canvas holds them, and as a person sees them (a
// screenshot of the whole window, at 1:1 and at twice the size).
//
// Tone changes are compared as machine times counted from each key (before
// the first key, from the program's start). Those do not depend on the
// speed of the computer: after any stall the browser host lets the time go
// rather than moving the machine clock on (src/hosts/web/web_host.cpp), so
// the machine clock moves only by the program's own waits and costs and by
// the moments keys arrive. The session makes such a stall on purpose, right
// after the first key.
//
//   POBO_WEB_DIR   the built page (default build-web/web)
//   POBO_REPLAY    pobo-replay (default build/pobo-replay, else build-webref/)
//   POBO_BROWSER   chromium (default) or firefox
//
// Firefox here has no sound output (its audio context never runs), so the
// tones' scheduling on the audio clock is checked in Chromium only.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {after, before, test} = require('node:test');

const {serve} = require('../serve.js');
const {launchBrowser, kEngine} = require('./browser.js');
const {captureScreen, screenDifference} = require('./screens.js');
const {frameHash, readRgbPng, toRgba} = require('./png.js');
const {keyName, runReplay} = require('./replay.js');

const kRepoRoot = path.resolve(__dirname, '..', '..');
const kWebDir = process.env.POBO_WEB_DIR || path.join(kRepoRoot, 'build-web', 'web');
const kStartTimeS = 0;  // what time() gives at the start, in the page and in the replay
const kPageQuery = `?time=${kStartTimeS}&log`;
const kSizeBudgetBytes = 100 * 1024;  // all the page's files, gzipped
const kStallMs = 150;                 // the page held up right after the first key
// The window: 1:1 in the first, twice the size with black margins in the
// second (the screen at the largest whole multiple that fits).
const kSmallWindow = {width: 800, height: 600};
const kLargeWindow = {width: 1920, height: 1080};
const kLogoMs = 1000;                 // the logo stands finished while its tune plays
const kFarewellAfterMs = 500;         // "B Y E" stands for a second after the y

// Named points, in the 640x480 screen.
const kQLeftStroke = {x: 235, y: 220};   // inside the left stroke of the big Q
const kFirstSquare = {x: 215, y: 205};   // inside the first square the brush stamps (Up from 200,200)

// The keys of the session, grouped by what they show. Each key is pressed
// with the program waiting for a key, and the screen is read before the
// next. Draw ignores Tab, Backspace, '/' and the quote and stamps where it
// stands for F5: the browser must not act on any of them either.
const kSteps = [
    {name: 'hello screen', keys: ['a']},
    {name: 'big Q', keys: ['q']},
    {name: 'Draw title', keys: ['d']},
    {name: 'Draw', keys: ['ArrowUp', 'ArrowUp', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'F5', 'Tab',
                          'Backspace', '/', "'"]},
    {name: 'after Draw', keys: ['Escape']},
    {name: 'quit question', keys: ['Escape']},
];
const kQuitKey = 'y';
const kAgainKey = 'g';  // the first key of the second run

let server = null;
let browser = null;
let page = null;
const problems = [];  // page errors and console errors
const figures = {};
const run = {
    captures: [],  // {name, width, height, rgba, shot, largeShot}: the screen read before each key
    keyLog: [],
    toneLog: [],
    frames: [],
    seenKeys: [],
    exitStatus: null,
    endText: '',
    restartCapture: null,
    again: null,   // the second run: {keyLog, capture}
};
let replay = null;
let logoHash = 0;

async function waitUntil(predicate, arg, timeout = 60000) {
    await page.waitForFunction(predicate, arg, {timeout, polling: 20});
}

// The program has taken `count` keys and waits for the next.
async function waitForIdle(count) {
    await waitUntil((n) => {
        const m = window.pobo.module;
        return m && m.keyLog.length === n && m.keyQueue.length === 0 && m.waitingForKey;
    }, count);
}

// What a person sees: the whole window, {width, height, rgba}.
async function screenshot() {
    return readRgbPng(await page.screenshot({type: 'png'}));
}

async function resizeWindow(size) {
    await page.setViewportSize(size);
    await waitUntil((width) => window.innerWidth === width, size.width);
    // The page fits the screen to the window on its resize event; two
    // frames later that is on show.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// The screen on show, as its canvas holds it and as the window shows it.
async function captureAll(name, {large = false} = {}) {
    const capture = await captureScreen(page, name);
    capture.shot = await screenshot();
    if (large) {
        await resizeWindow(kLargeWindow);
        capture.largeShot = await screenshot();
        await resizeWindow(kSmallWindow);
    }
    return capture;
}

before(async () => {
    // The finished logo, as the headless host draws it.
    logoHash = frameHash(toRgba(runReplay({script: 'idle\n', startTimeS: kStartTimeS, snapshotsMs: [kLogoMs]})
                                    .screenAt(kLogoMs)));

    server = await serve(kWebDir, 0);
    browser = await launchBrowser({viewport: kSmallWindow, deviceScaleFactor: 1});
    page = browser.page;
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
        if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });

    await page.goto(`http://127.0.0.1:${server.address().port}/index.html${kPageQuery}`, {waitUntil: 'commit'});
    await waitUntil(() => window.pobo !== undefined && window.pobo.state === 'ready');
    await page.evaluate(() => {
        // After the page's own listener: did it keep the key from the browser?
        window.seenKeys = [];
        window.addEventListener('keydown', (e) => window.seenKeys.push({key: e.key, prevented: e.defaultPrevented}));
    });
    await page.keyboard.press('Enter');
    // A stall while the logo is drawn and its tune starts, as a busy
    // computer gives one.
    await page.evaluate((ms) => {
        for (const end = performance.now() + ms; performance.now() < end;);
    }, kStallMs);
    await waitUntil((hash) => window.pobo.frames.some((f) => f.hash === hash), logoHash);
    await page.evaluate(() => { window.seenKeys = []; });

    let taken = 0;
    await waitForIdle(taken);
    for (const step of [{name: 'information text', keys: [], large: true}, ...kSteps]) {
        for (const key of step.keys) {
            await page.keyboard.press(key);
            await waitForIdle(++taken);
        }
        run.captures.push(await captureAll(step.name, {large: !!step.large}));
    }
    await page.keyboard.press(kQuitKey);
    await waitUntil(() => window.pobo.state === 'ended');
    run.captures.push(await captureScreen(page, 'after the end'));

    Object.assign(run, await page.evaluate(() => ({
        keyLog: window.pobo.module.keyLog,
        toneLog: window.pobo.module.toneLog,
        frames: window.pobo.frames,
        seenKeys: window.seenKeys,
        exitStatus: window.pobo.module.exitStatus,
        endText: document.getElementById('end').hidden ? '' : document.getElementById('end').innerText,
        longestHoldMs: window.pobo.module.longestHoldMs,
        worstBehindMs: window.pobo.module.worstBehindMs,
    })));
    figures.longestHoldMs = run.longestHoldMs;
    figures.worstBehindMs = run.worstBehindMs;

    // The same keys for pobo-replay, and the farewell a moment after the last.
    const farewellMs = Math.ceil(run.keyLog[run.keyLog.length - 1].ms) + kFarewellAfterMs;
    replay = replayOf(run.keyLog, [farewellMs]);
    replay.farewellMs = farewellMs;

    // Play again: a fresh run from the logo on, which takes a key too.
    await page.click('#again');
    await waitUntil(() => window.pobo.state === 'running' && window.pobo.module.keyLog.length === 0 &&
                          window.pobo.module.waitingForKey);
    run.restartCapture = await captureScreen(page, 'information text, played again');
    await page.keyboard.press(kAgainKey);
    await waitForIdle(1);
    run.again = {
        capture: await captureAll('after a key, played again', {large: true}),
        keyLog: await page.evaluate(() => window.pobo.module.keyLog),
    };
});

// The script that hands pobo-replay the keys the page logged, at keyTimesMs.
function scriptOf(keyTimesMs, keyLog) {
    return keyLog.map((k, i) => `at ${keyTimesMs[i]}\nkey ${keyName(k)}\n`).join('');
}

// pobo-replay fed the keys of a run, each at the machine time the page
// handed it over (rounded up to the script's whole milliseconds: the
// program is waiting then, so only the moment shifts).
function replayOf(keyLog, moreSnapshotsMs = []) {
    const keyTimesMs = keyLog.map((k) => Math.ceil(k.ms));
    const result = runReplay({script: scriptOf(keyTimesMs, keyLog), startTimeS: kStartTimeS,
                              snapshotsMs: [...keyTimesMs, ...moreSnapshotsMs]});
    result.keyTimesMs = keyTimesMs;
    return result;
}

after(async () => {
    if (browser) await browser.close();
    if (server) server.close();
    const f = figures;
    if (f.longestHoldMs !== undefined) {
        console.log(`# longest the program kept the page from its turn: ${f.longestHoldMs.toFixed(1)} ms; ` +
                    `the page ran ahead of the program by ${f.worstBehindMs.toFixed(1)} ms at most`);
    }
});

// --- screens ------------------------------------------------------------------

// Where a screenshot of the window differs from the replay's screen shown
// as the page means to show it: centred, at the largest whole multiple of
// its size that fits the window (one screen pixel a square of device
// pixels, no blur), everything around it black; nothing over it.
function windowDifference(shot, expected) {
    const factor = Math.floor(Math.min(shot.width / expected.width, shot.height / expected.height));
    const left = Math.floor((shot.width - expected.width * factor) / 2);
    const top = Math.floor((shot.height - expected.height * factor) / 2);
    let differing = 0;
    let first = null;
    for (let y = 0; y < shot.height; ++y) {
        const sy = Math.floor((y - top) / factor);
        for (let x = 0; x < shot.width; ++x) {
            const sx = Math.floor((x - left) / factor);
            const inside = y >= top && sx >= 0 && sx < expected.width && sy >= 0 && sy < expected.height && x >= left;
            const want = inside ? expected.palette[expected.indices[sy * expected.width + sx]] : [0, 0, 0];
            const i = (y * shot.width + x) * 4;
            if (shot.rgba[i] !== want[0] || shot.rgba[i + 1] !== want[1] || shot.rgba[i + 2] !== want[2]) {
                if (first === null) first = {x, y, shown: [...shot.rgba.subarray(i, i + 3)], want};
                ++differing;
            }
        }
    }
    if (differing === 0) return null;
    return `${shot.width}x${shot.height} window, screen x${factor} at (${left}, ${top}): ${differing} pixels differ, ` +
           `the first at (${first.x}, ${first.y}): shown ${first.shown}, expected ${first.want}`;
}

function pixel(capture, {x, y}) {
    const i = (y * capture.width + x) * 4;
    return [...capture.rgba.subarray(i, i + 3)];
}

function expectedPixel(screen, {x, y}) {
    return screen.palette[screen.indices[y * screen.width + x]];
}

test('the page fits its size budget: all its files together at most 100 KB gzipped', () => {
    const names = fs.readdirSync(kWebDir).sort();
    // The build names each file but the page and its service worker with a
    // hash of its content (web/stage.js).
    const unhashed = names.map((name) => name.replace(/\.[0-9a-f]{12}(\.[^.]+)$/, '$1'));
    for (const name of ['index.html', 'pobo-klimpa.js', 'pobo-klimpa.wasm', 'service-worker.js', 'manifest.webmanifest']) {
        assert.ok(unhashed.includes(name), `${name} is missing from ${kWebDir}`);
    }
    const sizes = names.map((name) => [name, zlib.gzipSync(fs.readFileSync(path.join(kWebDir, name)), {level: 9}).length]);
    const total = sizes.reduce((sum, [, size]) => sum + size, 0);
    console.log(`# gzipped: ${sizes.map(([name, size]) => `${name} ${size}`).join(', ')}; ` +
                `all ${(total / 1024).toFixed(1)} KB`);
    assert.ok(total <= kSizeBudgetBytes, `${total} bytes`);
});

test('the finished logo appears, exactly as the headless host draws it', () => {
    assert.ok(run.frames.some((f) => f.hash === logoHash), 'no frame showed the finished logo');
});

test('every screen the program waited on matches the replay, pixel for pixel', () => {
    // The capture before key k is the screen at the moment key k arrived.
    const waits = run.captures.slice(0, -1);
    assert.equal(waits.length, kSteps.length + 1);
    let keyIndex = 0;
    for (let s = 0; s < waits.length; ++s) {
        const expected = replay.screenAt(replay.keyTimesMs[keyIndex]);
        assert.equal(screenDifference(waits[s], expected), null, `${waits[s].name}`);
        if (s < kSteps.length) keyIndex += kSteps[s].keys.length;
    }
});

test('what a person sees is that screen, 1:1 and at twice the size, crisp, on black', () => {
    const waits = run.captures.slice(0, -1);
    let keyIndex = 0;
    let large = 0;
    for (let s = 0; s < waits.length; ++s) {
        const expected = replay.screenAt(replay.keyTimesMs[keyIndex]);
        assert.deepEqual([waits[s].shot.width, waits[s].shot.height], [kSmallWindow.width, kSmallWindow.height]);
        assert.equal(windowDifference(waits[s].shot, expected), null, `${waits[s].name}, ${kSmallWindow.width}x${kSmallWindow.height}`);
        if (waits[s].largeShot) {
            assert.deepEqual([waits[s].largeShot.width, waits[s].largeShot.height], [kLargeWindow.width, kLargeWindow.height]);
            assert.equal(windowDifference(waits[s].largeShot, expected), null, `${waits[s].name}, 1920x1080`);
            ++large;
        }
        if (s < kSteps.length) keyIndex += kSteps[s].keys.length;
    }
    assert.ok(large > 0);
});

test('the information text stands in text mode, and a key closes it', () => {
    const [info, hello] = run.captures;
    assert.deepEqual([info.width, info.height], [640, 400]);
    assert.deepEqual([hello.width, hello.height], [640, 480]);
});

test("'q' shows the big Q in the colour the generator gives", () => {
    const shown = run.captures.find((c) => c.name === 'big Q');
    const expected = replay.screenAt(replay.keyTimesMs[2]);  // the screen as 'd' arrives
    const background = expectedPixel(expected, {x: 0, y: 479});
    const colour = expectedPixel(expected, kQLeftStroke);
    assert.notDeepEqual(colour, background, 'the named point should lie on the Q');
    assert.deepEqual(pixel(shown, kQLeftStroke), colour);
});

test('the arrows stamp squares in Draw', () => {
    const title = run.captures.find((c) => c.name === 'Draw title');
    const drawn = run.captures.find((c) => c.name === 'Draw');
    const expected = replay.screenAt(replay.keyTimesMs[3 + kSteps[3].keys.length]);
    const colour = expectedPixel(expected, kFirstSquare);
    assert.notDeepEqual(pixel(title, kFirstSquare), colour, 'the square was there before the arrows');
    assert.deepEqual(pixel(drawn, kFirstSquare), colour);
});

test('every key the toy takes is kept from the browser', () => {
    const pressed = kSteps.flatMap((s) => s.keys).concat([kQuitKey]);
    assert.deepEqual(run.seenKeys.map((k) => k.key), pressed);
    const notKept = run.seenKeys.filter((k) => !k.prevented).map((k) => k.key);
    assert.deepEqual(notKept, []);
});

test('Esc, then y, ends with the farewell and the end screen', () => {
    const farewell = frameHash(toRgba(replay.screenAt(replay.farewellMs)));
    assert.ok(run.frames.some((f) => f.hash === farewell), 'no frame showed the farewell');
    assert.match(replay.endLine, /^ended: exit status 1 at /);
    assert.equal(run.exitStatus, 1);
    assert.match(run.endText, /Play again/);
    assert.equal(screenDifference(run.captures[run.captures.length - 1], replay.finalScreen), null);
});

test('Play again starts a fresh run, which plays its keys as the first did', () => {
    assert.equal(screenDifference(run.restartCapture, replay.screenAt(replay.keyTimesMs[0])), null);
    const {capture, keyLog} = run.again;
    assert.equal(keyLog.length, 1);
    const expected = replayOf(keyLog).finalScreen;
    assert.equal(screenDifference(capture, expected), null, 'the canvas');
    assert.equal(windowDifference(capture.shot, expected), null, 'the window, 1:1');
    assert.equal(windowDifference(capture.largeShot, expected), null, 'the window, twice the size');
    assert.notEqual(screenDifference(capture, replay.screenAt(replay.keyTimesMs[0])), null,
                    'the key changed nothing on the screen');
});

test('no page errors', () => {
    assert.deepEqual(problems, []);
});

// --- sound --------------------------------------------------------------------

// Each tone change as (which key came last, ms after it, Hz).
function tonesAfterKeys(tones, keyTimesMs) {
    return tones.map((t) => {
        let k = 0;
        while (k < keyTimesMs.length && keyTimesMs[k] <= t.ms) ++k;
        return {afterKey: k, ms: t.ms - (k > 0 ? keyTimesMs[k - 1] : 0), hz: t.hz};
    });
}

test('the page plays the tones of the replay, at the same machine times', () => {
    const shown = tonesAfterKeys(run.toneLog, run.keyLog.map((k) => k.ms));
    const expected = tonesAfterKeys(replay.tones, replay.keyTimesMs);
    assert.ok(expected.length > 100, `the session should be full of sound (${expected.length} changes)`);
    assert.equal(shown.length, expected.length);
    for (let i = 0; i < expected.length; ++i) {
        const where = `change ${i}: ${JSON.stringify(shown[i])} against ${JSON.stringify(expected[i])}`;
        assert.equal(shown[i].afterKey, expected[i].afterKey, where);
        assert.equal(shown[i].hz, expected[i].hz, where);
        // The tone log writes 3 decimals.
        assert.ok(Math.abs(shown[i].ms - expected[i].ms) <= 0.002, where);
    }
});

const kNeedsSound = {skip: kEngine === 'firefox' ? 'Firefox here has no sound output' : false};

test('the page scheduled every change on the audio clock at its exact distance from the others', kNeedsSound, () => {
    const tones = run.toneLog;
    assert.ok(tones.every((t) => t.scheduled !== null), 'sound was not running for every change');
    assert.deepEqual(tones.filter((t) => t.scheduled.late).map((t) => t.ms), [], 'changes that came too late');
    // One offset between the audio clock and the page's, tied anew only
    // where the speaker had fallen silent (the two clocks drift).
    const offsetS = (t) => t.scheduled.audioS - t.pageMs / 1000;
    const moved = [];
    for (let i = 1; i < tones.length; ++i) {
        const stepS = offsetS(tones[i]) - offsetS(tones[i - 1]);
        if (Math.abs(stepS) > 1e-6) {
            moved.push(`${tones[i].ms.toFixed(3)} ms: ${(stepS * 1000).toFixed(3)} ms`);
            assert.ok(tones[i].scheduled.anchored && tones[i - 1].hz === 0,
                      `the offset moved by ${stepS * 1000} ms at change ${i}, while sounding`);
        }
    }
    if (moved.length > 0) console.log(`# the audio clock was tied anew at ${moved.join(', ')}`);
});

test('the scheduled tones, rendered through an OfflineAudioContext, sound at their times and pitches', kNeedsSound, async () => {
    // A page of its own (the toy's module for its speaker), rendering at 48 kHz.
    const renderPage = await browser.context.newPage();
    await renderPage.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await renderPage.waitForFunction(() => window.pobo.state === 'ready', null, {timeout: 60000, polling: 20});
    const findings = await renderPage.evaluate(async (tones) => {
        const rate = 48000;
        // The module the page compiled (its file's name carries a hash).
        const {compiled} = await window.poboLoading;
        const module = await createPoboKlimpa({
            canvas: document.createElement('canvas'), textCanvas: document.createElement('canvas'),
            instantiateWasm: (imports, receive) => {
                WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance));
                return {};
            }});
        const leadS = 0.02;
        const toS = (ms) => (ms - tones[0].ms) / 1000 + leadS;
        const length = Math.ceil((toS(tones[tones.length - 1].ms) + 0.05) * rate);
        const offline = new OfflineAudioContext(1, length, rate);
        const speaker = new module.PoboSpeaker(offline, 0.5);
        for (const t of tones) speaker.set(toS(t.ms), t.divisor);
        const x = (await offline.startRendering()).getChannelData(0);

        const out = {noisySilences: [], wrongPitches: [], wrongOnsets: [], pitched: 0, onsets: 0};
        let previousAudible = false;
        for (let i = 0; i < tones.length; ++i) {
            const start = Math.ceil(toS(tones[i].ms) * rate);
            const end = i + 1 < tones.length ? Math.ceil(toS(tones[i + 1].ms) * rate) : length;
            const hz = tones[i].divisor > 0 ? 1193181 / tones[i].divisor : 0;
            const audible = hz > 0 && hz < rate / 2;
            if (!audible) {
                // Silent to the sample (one sample of slack at each end).
                for (let j = start + 1; j < end - 1; ++j) {
                    if (x[j] !== 0) {
                        out.noisySilences.push({i, ms: tones[i].ms, sample: j - start});
                        break;
                    }
                }
            } else {
                if (!previousAudible) {
                    // Sound starts on its sample: silence just before it.
                    let first = start - 1;
                    while (first < start + 3 && Math.abs(x[first]) < 0.01) ++first;
                    if (x[start - 2] !== 0 || first - start > 2) {
                        out.wrongOnsets.push({i, ms: tones[i].ms, late: first - start});
                    }
                    ++out.onsets;
                }
                // Pitch by zero crossings, away from the ends.
                const margin = 3;
                const samples = end - start - 2 * margin;
                const expected = 2 * hz * samples / rate;
                if (expected >= 6) {
                    let crossings = 0;
                    for (let j = start + margin + 1; j < end - margin; ++j) {
                        if ((x[j - 1] < 0) !== (x[j] < 0)) ++crossings;
                    }
                    if (Math.abs(crossings - expected) > 2) {
                        out.wrongPitches.push({i, ms: tones[i].ms, hz, crossings, expected});
                    }
                    ++out.pitched;
                }
            }
            previousAudible = audible;
        }
        return out;
    }, run.toneLog);
    await renderPage.close();
    console.log(`# rendered: ${findings.pitched} tones measured for pitch, ${findings.onsets} onsets`);
    assert.deepEqual(findings.noisySilences, []);
    assert.deepEqual(findings.wrongOnsets, []);
    assert.deepEqual(findings.wrongPitches, []);
    assert.ok(findings.pitched > 0 && findings.onsets > 0);
});
