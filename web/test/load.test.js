// How the web page loads, in Debian's Chromium: every way its files can
// fail to arrive is named on the page in plain words; a .wasm served with
// the wrong type is still fetched once and runs; without JavaScript the
// page says so; and once opened, the page starts and plays with the network
// gone, until a new build replaces what it keeps.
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

test('a new build replaces the files the page keeps', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'pobo-build-'));
    fs.cpSync(kWebDir, folder, {recursive: true});
    const server = await serve(folder, 0);
    const url = `http://127.0.0.1:${server.address().port}/`;
    const session = await launchBrowser();
    const {page} = session;
    const kept = () => page.evaluate(() => caches.keys());
    try {
        await visitUntilKept(page, url);
        const [first] = await kept();
        assert.match(first, /^pobo-klimpa-[0-9a-f]{16}$/);

        // The next build: another page, and the version the build gives it.
        const indexPath = path.join(folder, 'index.html');
        fs.writeFileSync(indexPath, fs.readFileSync(indexPath, 'utf8').replace('</body>', '<!-- the next build --></body>'));
        const workerPath = path.join(folder, 'service-worker.js');
        fs.writeFileSync(workerPath, fs.readFileSync(workerPath, 'utf8').replace(/const kVersion = '[^']*'/,
                                                                                  "const kVersion = 'next-build'"));
        await page.reload({waitUntil: 'commit'});
        // The browser looks for a new service worker on each visit; the new
        // one keeps the new files and drops the old ones.
        for (const end = Date.now() + kWaitMs; (await kept()).join() !== 'pobo-klimpa-next-build';) {
            assert.ok(Date.now() < end, `still kept: ${(await kept()).join()}`);
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
        await page.reload({waitUntil: 'load'});
        assert.match(await page.content(), /the next build/);
    } finally {
        await session.close();
        server.close();
        fs.rmSync(folder, {recursive: true, force: true});
    }
});
