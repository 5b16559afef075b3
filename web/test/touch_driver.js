// Plays the page in Chromium as a tablet or a phone does (touch events,
// a mobile viewport), for the tests of the on-screen keys and of the names
// in the address; and compares what it showed with pobo-replay.
//
//   POBO_WEB_DIR   the built page (default build-web/web)
//   POBO_CHROMIUM  the browser (default /usr/bin/chromium)
'use strict';

const path = require('node:path');

const {chromium} = require('playwright-core');

const {serve} = require('../serve.js');
const {kBrowser, kBrowserFlags} = require('./browser.js');
const {captureScreen, screenDifference} = require('./screens.js');
const {keyName, runReplay} = require('./replay.js');

const kRepoRoot = path.resolve(__dirname, '..', '..');
const kWebDir = process.env.POBO_WEB_DIR || path.join(kRepoRoot, 'build-web', 'web');
const kStartTimeS = 0;  // what time() gives at the start, in the page and in the replay

// The page's server: {server, url(fragment), close()}.
async function startServer() {
    const server = await serve(kWebDir, 0);
    return {
        server,
        url: (fragment = '') => `http://127.0.0.1:${server.address().port}/index.html?time=${kStartTimeS}&log${fragment}`,
        close: () => server.close(),
    };
}

// The server and a Chromium, shared by a file's tests.
async function startBrowser() {
    const shared = await startServer();
    const browser = await chromium.launch({executablePath: kBrowser, headless: true, args: kBrowserFlags});
    return {
        ...shared,
        browser,
        close: async () => {
            await browser.close();
            shared.close();
        },
    };
}

// A page as a touch device shows it: width x height CSS pixels.
async function touchPage(browser, width, height, options = {}) {
    const context = await browser.newContext({
        viewport: {width, height}, hasTouch: true, isMobile: true, ...options});
    const page = await context.newPage();
    page.problems = [];
    page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
        if (message.type() === 'error') page.problems.push(`console error: ${message.text()}`);
    });
    return {context, page};
}

async function waitUntil(page, predicate, arg, timeout = 30000) {
    await page.waitForFunction(predicate, arg, {timeout, polling: 20});
}

// The program has taken `count` keys and waits for the next.
async function waitForIdle(page, count) {
    await waitUntil(page, (n) => {
        const m = window.pobo.module;
        return m && m.keyLog.length === n && m.keyQueue.length === 0 && m.waitingForKey;
    }, count);
}

// The middle of an element, in CSS pixels.
async function middleOf(page, selector) {
    const box = await page.locator(selector).boundingBox();
    if (box === null) throw new Error(`${selector} is not on show`);
    return {x: box.x + box.width / 2, y: box.y + box.height / 2};
}

// Touches the start card and waits for the information screen.
async function startByTouch(page) {
    await waitUntil(page, () => window.pobo && window.pobo.state === 'ready');
    const {x, y} = await middleOf(page, '#start');
    await page.touchscreen.tap(x, y);
    await waitForIdle(page, 0);
}

// Taps an on-screen key (its name: G, 7, Enter, Up, ...).
async function tapKey(page, id) {
    const {x, y} = await middleOf(page, `#touch-keys [data-key="${id}"]`);
    await page.touchscreen.tap(x, y);
}

// Where the page placed things, in CSS pixels: the picture (the canvas on
// show) and its own size, the on-screen keys, the Esc corner, the window
// (width, height, device pixel ratio) and how the picture is scaled.
async function layoutOnScreen(page) {
    return page.evaluate(() => {
        const rect = (e) => {
            const r = e.getBoundingClientRect();
            return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
        };
        const canvas = [...document.querySelectorAll('canvas')].find((c) => !c.hidden);
        return {
            picture: rect(canvas), pixels: [canvas.width, canvas.height],
            keys: [...document.querySelectorAll('#touch-keys .key')].map((k) => ({id: k.dataset.key, ...rect(k)})),
            corner: rect(document.getElementById('touch-esc')),
            window: [window.innerWidth, window.innerHeight, window.devicePixelRatio],
            rendering: getComputedStyle(canvas).imageRendering,
        };
    });
}

// Do boxes a and b (as layoutOnScreen gives them) cover each other by more
// than half a CSS pixel?
function boxesOverlap(a, b) {
    return a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
}

// The keys the page took, fed to pobo-replay at the machine times the page
// handed them over (rounded up to whole milliseconds; the program waited
// then, so only the moment shifts); the replay's screens at those moments.
async function replayOfPage(page, forenames) {
    const keyLog = await page.evaluate(() => window.pobo.module.keyLog);
    const keyTimesMs = keyLog.map((k) => Math.ceil(k.ms));
    const script = keyLog.map((k, i) => `at ${keyTimesMs[i]}\nkey ${keyName(k)}\n`).join('');
    const replay = runReplay({script, startTimeS: kStartTimeS, snapshotsMs: [...new Set(keyTimesMs)], forenames});
    replay.keyLog = keyLog;
    replay.keyTimesMs = keyTimesMs;
    return replay;
}

module.exports = {
    startServer, startBrowser, touchPage, waitUntil, waitForIdle, middleOf, startByTouch, tapKey, captureScreen,
    screenDifference, replayOfPage, layoutOnScreen, boxesOverlap,
};
