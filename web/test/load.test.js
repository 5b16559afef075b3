// How the web page loads, in Debian's Chromium: every way its files can
// fail to arrive is named on the page in plain words; a .wasm served with
// the wrong type is still fetched once and runs; without JavaScript the
// page says so; once opened, the page starts and plays with the network
// gone, on a touch tablet too, asking for nothing its service worker does
// not keep; and after a new build a visitor gets the old build whole or the
// new one whole, never a mix.
//
//   POBO_WEB_DIR   the built page (default build-web/web)
//   POBO_REPLAY    pobo-replay (default build/pobo-replay)
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');

const {serve} = require('../serve.js');
const {launchBrowser} = require('./browser.js');
const {frameHash, toRgba} = require('./png.js');
const {runReplay} = require('./replay.js');
const {stage} = require('../stage.js');
const {startByTouch, tapKey, waitForIdle, captureScreen, screenDifference, replayOfPage} = require('./touch_driver.js');

const kRepoRoot = path.resolve(__dirname, '..', '..');
const kWebDir = process.env.POBO_WEB_DIR || path.join(kRepoRoot, 'build-web', 'web');
const kWaitMs = 60000;
const kLogoMs = 1000;  // the logo stands finished while its tune plays

let browser = null;

before(async () => {
    browser = await launchBrowser();
});

after(async () => {
    if (browser) await browser.close();
});

async function waitUntil(page, predicate, arg) {
    await page.waitForFunction(predicate, arg, {timeout: kWaitMs, polling: 20});
}

// A file's name as the sources give it: the build adds a hash of its
// content (pobo-klimpa.0123456789ab.wasm, web/stage.js).
function unhashedName(name) {
    return name.replace(/\.[0-9a-f]{12}(\.[^.]+)$/, '$1');
}

// The page's files, each broken in its own way under /CASE/: a fault is
// {file, how}, how one of missing, cut (the length announced, half sent,
// the connection dropped), damaged (every byte sent, the wrong ones) and
// untyped (sent as application/octet-stream). A case's service worker is
// missing too (it would fetch every file again to keep them). Counts the
// requests of each path.
function startFaultyServer(faults) {
    const requests = new Map();
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://localhost');
        requests.set(url.pathname, (requests.get(url.pathname) || 0) + 1);
        const [, name, file] = url.pathname.split('/');
        const fault = faults[name];
        const filePath = path.join(kWebDir, path.basename(file || 'index.html') || 'index.html');
        if (!fs.existsSync(filePath) || path.basename(filePath) === 'service-worker.js') {
            response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found');
            return;
        }
        let body = fs.readFileSync(filePath);
        let type = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'}[path.extname(filePath)] ||
                   'application/octet-stream';
        if (fault && fault.file === unhashedName(path.basename(filePath))) {
            if (fault.how === 'missing') {
                response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found');
                return;
            }
            if (fault.how === 'cut') {
                response.writeHead(200, {'Content-Type': type, 'Content-Length': body.length});
                response.write(body.subarray(0, body.length >> 1), () => response.destroy());
                return;
            }
            if (fault.how === 'damaged') body = Buffer.alloc(body.length, 0x5a);
            if (fault.how === 'untyped') type = 'application/octet-stream';
        }
        response.writeHead(200, {'Content-Type': type, 'Content-Length': body.length, 'Cache-Control': 'no-store'});
        response.end(request.method === 'HEAD' ? undefined : body);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({server, requests})));
}

test('every load failure is named on the page, with its cause', async () => {
    const table = {
        'wasm-missing': [{file: 'pobo-klimpa.wasm', how: 'missing'}, 'Could not load pobo-klimpa.wasm (404 Not Found)'],
        'wasm-blocked': [{file: 'pobo-klimpa.wasm', how: 'blocked'}, 'Could not load pobo-klimpa.wasm (the request failed or was blocked)'],
        'wasm-cut': [{file: 'pobo-klimpa.wasm', how: 'cut'}, 'Could not load pobo-klimpa.wasm (the download was cut short)'],
        'wasm-damaged': [{file: 'pobo-klimpa.wasm', how: 'damaged'}, 'Could not load pobo-klimpa.wasm (the file is damaged)'],
        'js-missing': [{file: 'pobo-klimpa.js', how: 'missing'}, 'Could not load pobo-klimpa.js (404 Not Found)'],
        'js-blocked': [{file: 'pobo-klimpa.js', how: 'blocked'}, 'Could not load pobo-klimpa.js (the request failed or was blocked)'],
        'js-damaged': [{file: 'pobo-klimpa.js', how: 'damaged'}, 'Could not load pobo-klimpa.js (the file is damaged)'],
    };
    const faults = Object.fromEntries(Object.entries(table).map(([name, [fault]]) => [name, fault]));
    const {server} = await startFaultyServer(faults);
    const base = `http://127.0.0.1:${server.address().port}`;
    const page = await browser.context.newPage();
    try {
        for (const [name, [fault, message]] of Object.entries(table)) {
            await page.unrouteAll();
            if (fault.how === 'blocked') {
                await page.route((url) => url.pathname.startsWith(`/${name}/`) &&
                                         unhashedName(path.basename(url.pathname)) === fault.file,
                                 (route) => route.abort('blockedbyclient'));
            }
            await page.goto(`${base}/${name}/index.html`, {waitUntil: 'commit'});
            await waitUntil(page, () => window.pobo !== undefined && window.pobo.state !== 'loading');
            const shown = await page.evaluate(() => ({
                state: window.pobo.state,
                hint: document.getElementById('start-hint').innerText,
                visible: !document.getElementById('start').hidden,
            }));
            assert.deepEqual(shown, {state: 'failed', hint: message, visible: true}, name);
            // A key changes nothing then: the page does not start a toy it lacks.
            await page.keyboard.press('a');
            assert.equal(await page.evaluate(() => window.pobo.state), 'failed', name);
        }
    } finally {
        await page.close();
        server.close();
    }
});

test('a .wasm served with another type than application/wasm is fetched once, and runs', async () => {
    const {server, requests} = await startFaultyServer({untyped: {file: 'pobo-klimpa.wasm', how: 'untyped'}});
    const page = await browser.context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    try {
        await page.goto(`http://127.0.0.1:${server.address().port}/untyped/index.html?log`, {waitUntil: 'commit'});
        await waitUntil(page, () => window.pobo !== undefined && window.pobo.state === 'ready');
        await page.keyboard.press('Enter');
        await waitUntil(page, () => window.pobo.state === 'running' && window.pobo.module.waitingForKey);
        assert.deepEqual([...requests].filter(([name]) => /^\/untyped\/pobo-klimpa\.\w+\.wasm$/.test(name))
                                          .map(([, count]) => count), [1]);
        assert.deepEqual(problems, []);
    } finally {
        await page.close();
        server.close();
    }
});

test('a bad time= in the address: one warning, and the toy plays', async () => {
    const server = await serve(kWebDir, 0);
    const page = await browser.context.newPage();
    const warnings = [];
    page.on('console', (message) => {
        if (message.type() === 'warning' && /Pobo Klimpa/.test(message.text())) warnings.push(message.text());
    });
    try {
        await page.goto(`http://127.0.0.1:${server.address().port}/index.html?time=soon`, {waitUntil: 'commit'});
        await waitUntil(page, () => window.pobo !== undefined && window.pobo.state === 'ready');
        await page.keyboard.press('Enter');
        await waitUntil(page, () => window.pobo.state === 'running' && window.pobo.module.waitingForKey);
        assert.deepEqual(warnings, ['Pobo Klimpa: time=soon in the address is not a whole number of seconds; ' +
                                    'the clock is used instead']);
    } finally {
        await page.close();
        server.close();
    }
});

test('without JavaScript the page says it needs it, and nothing about loading', async () => {
    const server = await serve(kWebDir, 0);
    const noScript = await launchBrowser({javaScriptEnabled: false});
    try {
        await noScript.page.goto(`http://127.0.0.1:${server.address().port}/`);
        const text = await noScript.page.locator('body').innerText();
        assert.match(text, /Pobo Klimpa needs JavaScript/);
        assert.doesNotMatch(text, /Loading/);
    } finally {
        await noScript.close();
        server.close();
    }
});

// Opens the page and waits until its service worker keeps its files.
async function visitUntilKept(page, url) {
    await page.goto(url, {waitUntil: 'commit'});
    await waitUntil(page, () => window.pobo !== undefined && window.pobo.state === 'ready');
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
    await waitUntil(page, () => navigator.serviceWorker.controller !== null);
}

test('once opened, the page starts and plays with the network gone', async () => {
    const logoHash = frameHash(toRgba(runReplay({script: 'idle\n', startTimeS: 0, snapshotsMs: [kLogoMs]})
                                          .screenAt(kLogoMs)));
    const server = await serve(kWebDir, 0);
    const url = `http://127.0.0.1:${server.address().port}/index.html?time=0&log`;
    const offline = await launchBrowser();
    const {page, context} = offline;
    try {
        await visitUntilKept(page, url);
        // The server gone and the browser offline.
        await new Promise((resolve) => {
            server.close(resolve);
            server.closeAllConnections();
        });
        await context.setOffline(true);
        await page.reload({waitUntil: 'commit'});
        await waitUntil(page, () => window.pobo !== undefined && window.pobo.state !== 'loading');
        assert.equal(await page.evaluate(() => window.pobo.state), 'ready',
                     await page.evaluate(() => document.getElementById('start-hint').innerText));
        await page.keyboard.press('Enter');
        await waitUntil(page, (hash) => window.pobo.frames.some((f) => f.hash === hash), logoHash);
        await waitUntil(page, () => window.pobo.module.waitingForKey);
        await page.keyboard.press('a');
        await waitUntil(page, () => window.pobo.module.keyLog.length === 1 && window.pobo.module.waitingForKey);
        assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
    } finally {
        await offline.close();
        server.close();
    }
});

// The list of files the build's service worker keeps (web/stage.js writes it).
function keptFiles(webDir) {
    const worker = fs.readFileSync(path.join(webDir, 'service-worker.js'), 'utf8');
    return JSON.parse(/const kFiles = (\[.*\]);/.exec(worker)[1]);
}

// What the page now open has loaded from its own server: the page ('./')
// and the names of its files, the service worker left out.
async function loadedFiles(page) {
    const urls = await page.evaluate(() => [location.href, ...performance.getEntriesByType('resource').map((e) => e.name)]);
    const origin = new URL(urls[0]).origin;
    return [...new Set(urls.filter((url) => new URL(url).origin === origin).map((url, i) =>
        (i === 0 ? './' : path.basename(new URL(url).pathname))))].filter((name) => name !== 'service-worker.js');
}

// The sources of a build, recovered from the built folder into `folder`:
// each file under the name the sources give it, and the page with its
// "./NAME" references; with `next`, a next build (the on-screen keys'
// script and the page changed). {page, worker, files} for stage().
function sourcesOf(webDir, folder, next) {
    fs.mkdirSync(folder, {recursive: true});
    let page = fs.readFileSync(path.join(webDir, 'index.html'), 'utf8');
    const files = [];
    for (const name of keptFiles(webDir).filter((file) => file !== './')) {
        const source = path.join(folder, unhashedName(name));
        fs.copyFileSync(path.join(webDir, name), source);
        if (next && unhashedName(name) === 'touch.js') fs.appendFileSync(source, '\n// the next build\n');
        page = page.split(`"${name}"`).join(`"./${unhashedName(name)}"`).split(`'${name}'`).join(`'./${unhashedName(name)}'`);
        files.push(source);
    }
    if (next) page = page.replace('</body>', '<!-- the next build --></body>');
    fs.writeFileSync(path.join(folder, 'index.html'), page);
    return {page: path.join(folder, 'index.html'), worker: path.join(kRepoRoot, 'web', 'service-worker.js'), files};
}

// The page open is this build, whole: every file it loaded is one of the
// build's, and all the build's scripts and its module were loaded.
async function assertWhole(page, build, where) {
    const loaded = await loadedFiles(page);
    assert.deepEqual(loaded.filter((name) => !build.files.includes(name)), [], `${where}: not of this build`);
    const needed = build.files.filter((name) => /\.(js|wasm)$/.test(name));
    assert.deepEqual(needed.filter((name) => !loaded.includes(name)), [], `${where}: not loaded`);
    assert.equal(await page.evaluate(() => window.pobo.state), 'ready', where);
}

// The server gone and the browser offline, or back on the same port.
async function goOffline(session, server) {
    await new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
    });
    await session.context.setOffline(true);
}

test('after a new build: the old build whole while the network is gone, the new one whole at the next visit', async () => {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'pobo-build-'));
    const served = path.join(scratch, 'served');
    const first = sourcesOf(kWebDir, path.join(scratch, 'first'), false);
    const next = sourcesOf(kWebDir, path.join(scratch, 'next'), true);
    const old = stage(served, first.page, first.worker, first.files);
    let server = await serve(served, 0);
    const port = server.address().port;
    const url = `http://127.0.0.1:${port}/index.html?time=0`;
    const session = await launchBrowser();
    const {page} = session;
    const kept = () => page.evaluate(() => caches.keys());
    const reload = async () => {
        await page.reload({waitUntil: 'commit'});
        await waitUntil(page, () => window.pobo !== undefined && window.pobo.state !== 'loading');
    };
    try {
        await visitUntilKept(page, url);
        await assertWhole(page, old, 'the first visit');
        assert.deepEqual(await kept(), [`pobo-klimpa-${old.version}`]);

        const built = stage(served, next.page, next.worker, next.files);
        assert.notEqual(built.version, old.version);
        // Offline, the page starts from what it keeps: the old build, whole.
        await goOffline(session, server);
        await reload();
        await assertWhole(page, old, 'offline after the new build');
        assert.doesNotMatch(await page.content(), /the next build/);

        // Online again: the next visit plays the new build, whole.
        server = await serve(served, port);
        await session.context.setOffline(false);
        await reload();
        await assertWhole(page, built, 'the next visit');
        assert.match(await page.content(), /the next build/);

        // Its service worker keeps the new build and drops the old one;
        // offline from then on, the new build whole.
        for (const end = Date.now() + kWaitMs; (await kept()).join() !== `pobo-klimpa-${built.version}`;) {
            assert.ok(Date.now() < end, `still kept: ${(await kept()).join()}`);
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
        await goOffline(session, server);
        await reload();
        await assertWhole(page, built, 'offline, once the new build is kept');
        await page.keyboard.press('Enter');
        await waitUntil(page, () => window.pobo.state === 'running' && window.pobo.module.waitingForKey);
    } finally {
        await session.close();
        server.close();
        fs.rmSync(scratch, {recursive: true, force: true});
    }
});

test('offline on a touch tablet: on-screen keys and #names= work, and nothing is asked for that is not kept', async () => {
    const server = await serve(kWebDir, 0);
    const url = `http://127.0.0.1:${server.address().port}/index.html?time=0&log#names=anna,ben`;
    const tablet = await launchBrowser({viewport: {width: 1024, height: 768}, deviceScaleFactor: 2,
                                        hasTouch: true, isMobile: true});
    const {page} = tablet;
    const asked = [];
    const failed = [];
    try {
        await visitUntilKept(page, url);
        await goOffline(tablet, server);
        page.on('request', (request) => asked.push(request.url()));
        page.on('requestfailed', (request) => failed.push(request.url()));
        await page.reload({waitUntil: 'commit'});
        await waitUntil(page, () => window.pobo !== undefined && window.pobo.state !== 'loading');
        await page.evaluate(() => window.poboNames.checked);
        assert.deepEqual(await page.evaluate(() => [window.pobo.state, document.getElementById('start-hint').innerText,
                                                    window.poboNames.args()]),
                         ['ready', 'Touch to play', ['anna,ben']]);
        const keptNames = keptFiles(kWebDir);
        const origin = new URL(url).origin;
        const notKept = asked.filter((each) => new URL(each).origin === origin)
            .map((each) => (new URL(each).pathname === '/index.html' ? './' : path.basename(new URL(each).pathname)))
            .filter((name) => !keptNames.includes(name));
        assert.deepEqual(notKept, [], 'asked for, and not kept by the service worker');
        assert.deepEqual(failed, []);
        await assertWhole(page, {files: keptNames}, 'offline');

        // The child's first touch, then Space on the on-screen keys: the
        // greeting names BEN, as pobo-replay's does.
        await startByTouch(page);
        await tapKey(page, 'Space');
        await waitForIdle(page, 1);
        const capture = await captureScreen(page, 'greeting');
        const replay = await replayOfPage(page, 'ANNA,BEN');
        assert.equal(screenDifference(capture, replay.finalScreen), null);
    } finally {
        await tablet.close();
        server.close();
    }
});
