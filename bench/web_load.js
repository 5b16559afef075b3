#!/usr/bin/env node
// How fast the web page starts, in Debian's headless Chromium: navigation to
// the finished logo and the key to the finished logo, each with the key
// pressed as soon as the page says it is ready, over LOADS loads in a fresh
// browser profile each (cold) and LOADS reloads in one browser (warm); then
// the gzipped size of each of the page's files. Beside them, the floor the
// same browser gives in the same run: a page of a few bytes that paints a
// canvas on a key (navigation to its first key taken, key to its next
// frame). Prints figures; not a test.
//
//   node bench/web_load.js [LOADS]          (default 10)
//
//   POBO_WEB_DIR   the built page (default build-web/web)
//   POBO_WEB_BEFORE  another build of the page, timed in the same run
//   POBO_REPLAY    pobo-replay, which draws the logo to look for (default build/pobo-replay)
//   POBO_CHROMIUM  the browser (default /usr/bin/chromium)
// playwright-core comes from web/test/node_modules (cd web/test && npm ci).
// The page is served by web/serve.js on 127.0.0.1; the service worker is
// on, so warm loads come from its cache.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const kRepoRoot = path.resolve(__dirname, '..');
const {launchBrowser} = require(path.join(kRepoRoot, 'web', 'test', 'browser.js'));
const {serve} = require(path.join(kRepoRoot, 'web', 'serve.js'));
const {frameHash, toRgba} = require(path.join(kRepoRoot, 'web', 'test', 'png.js'));
const {runReplay} = require(path.join(kRepoRoot, 'web', 'test', 'replay.js'));

const kWebDir = process.env.POBO_WEB_DIR || path.join(kRepoRoot, 'build-web', 'web');
const kLoads = Number(process.argv[2] || 10);
const kLogoMs = 1000;  // the logo stands finished while its tune plays
const kLogoSearchMs = 200;  // the program finishes the logo well before this

// The floor: the least a page can do for a key.
const kFloorPage = `<!doctype html><canvas id=c width=640 height=480></canvas><script>
window.bench = {ready: performance.now()};
addEventListener('keydown', () => {
  window.bench.keyAt = performance.now();
  const g = document.getElementById('c').getContext('2d');
  g.fillStyle = '#00a'; g.fillRect(0, 0, 640, 480);
  requestAnimationFrame(() => requestAnimationFrame(() => { window.bench.frameAt = performance.now(); }));
});
</script>`;

function quantile(values, q) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
}

function summary(values) {
    return `median ${quantile(values, 0.5).toFixed(0)} ms, p95 ${quantile(values, 0.95).toFixed(0)} ms ` +
           `(min ${Math.min(...values).toFixed(0)}, max ${Math.max(...values).toFixed(0)})`;
}

// One load of the toy's page: the page's own times, from navigation start.
async function loadToy(page, url, logoHash) {
    await page.goto(url, {waitUntil: 'commit'});
    await page.waitForFunction(() => window.pobo && window.pobo.state === 'ready', null,
                               {polling: 5, timeout: 60000});
    await page.keyboard.press('Enter');
    await page.waitForFunction((hash) => window.pobo.frames.some((f) => f.hash === hash), logoHash,
                               {polling: 10, timeout: 60000});
    return page.evaluate((hash) => ({
        readyMs: window.pobo.readyAt,
        keyMs: window.pobo.startKeyAt,
        logoMs: window.pobo.frames.find((f) => f.hash === hash).at,
        firstFrameMs: window.pobo.frames[0].at,  // the program's first frame (its cleared screen)
    }), logoHash);
}

async function loadFloor(page, url) {
    await page.goto(url, {waitUntil: 'commit'});
    await page.waitForFunction(() => window.bench !== undefined, null, {polling: 5, timeout: 60000});
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.bench.frameAt !== undefined, null, {polling: 10, timeout: 60000});
    return page.evaluate(() => ({readyMs: window.bench.ready, keyMs: window.bench.keyAt,
                                 logoMs: window.bench.frameAt}));
}

function report(name, loads, programMs) {
    console.log(`${name}:`);
    console.log(`  navigation to ready:        ${summary(loads.map((l) => l.readyMs))}`);
    console.log(`  navigation to logo:         ${summary(loads.map((l) => l.logoMs))}`);
    console.log(`  key to logo:                ${summary(loads.map((l) => l.logoMs - l.keyMs))}`);
    if (loads[0].firstFrameMs !== undefined) {
        console.log(`  key to first frame:         ${summary(loads.map((l) => l.firstFrameMs - l.keyMs))}`);
    }
    if (programMs !== undefined) {
        console.log(`  ... less the program's own ${programMs} ms: ` +
                    `${summary(loads.map((l) => l.logoMs - l.keyMs - programMs))}`);
    }
}

// The pages to time: this build, and another one (an earlier build, say)
// timed in the same run for comparison when POBO_WEB_BEFORE names its folder.
function pagesToTime() {
    const pages = [{name: 'this build', dir: kWebDir}];
    if (process.env.POBO_WEB_BEFORE) pages.push({name: 'the other build', dir: process.env.POBO_WEB_BEFORE});
    return pages;
}

// The program's own time from its start to the finished logo: the first
// machine millisecond at which pobo-replay shows it. The program draws the
// logo at its own pace (the period costs of its drawing), which the page
// keeps as every host does: no page can show the finished logo sooner
// after its key.
function programLogoMs(logoHash) {
    const moments = Array.from({length: kLogoSearchMs + 1}, (_, ms) => ms);
    const replay = runReplay({script: 'idle\n', startTimeS: 0, snapshotsMs: moments});
    return moments.find((ms) => frameHash(toRgba(replay.screenAt(ms))) === logoHash);
}

async function main() {
    const logo = runReplay({script: 'idle\n', startTimeS: 0, snapshotsMs: [kLogoMs]}).screenAt(kLogoMs);
    const logoHash = frameHash(toRgba(logo));
    const programMs = programLogoMs(logoHash);
    const pages = pagesToTime();
    for (const each of pages) {
        each.server = await serve(each.dir, 0);
        each.url = `http://127.0.0.1:${each.server.address().port}/index.html?log`;
        each.load = (page) => loadToy(page, each.url, logoHash);
        each.cold = [];
        each.warm = [];
    }
    const floorServer = http.createServer((request, response) => {
        response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'}).end(kFloorPage);
    });
    await new Promise((resolve) => floorServer.listen(0, '127.0.0.1', resolve));
    const floorUrl = `http://127.0.0.1:${floorServer.address().port}/`;
    const floor = {name: 'floor: a page that paints a canvas on a key', load: (page) => loadFloor(page, floorUrl),
                   cold: [], warm: []};
    const all = [...pages, floor];
    const startLoad = os.loadavg()[0];

    // Cold: in turn, so that each sees the same moments of a busy machine.
    for (let i = 0; i < kLoads; ++i) {
        for (const each of all) {
            const browser = await launchBrowser();
            try {
                each.cold.push(await each.load(browser.page));
            } finally {
                await browser.close();
            }
        }
    }
    // Warm: one browser each, the first visit filling its caches.
    for (const each of all) {
        const browser = await launchBrowser();
        try {
            await each.load(browser.page);
            for (let i = 0; i < kLoads; ++i) each.warm.push(await each.load(browser.page));
        } finally {
            await browser.close();
        }
    }
    for (const each of pages) each.server.close();
    floorServer.close();

    console.log(`${kLoads} loads each, ${new Date().toISOString()}, ${os.cpus().length} cores, load average ` +
                `${startLoad.toFixed(1)} at the start, ${os.loadavg()[0].toFixed(1)} at the end`);
    for (const each of all) {
        const own = each === floor ? undefined : programMs;
        report(`${each.name}, cold (a fresh browser profile per load)`, each.cold, own);
        report(`${each.name}, warm (reloads in one browser)`, each.warm, own);
    }

    for (const each of pages) {
        console.log(`${each.name}: gzipped sizes (level 9), ${each.dir}`);
        let total = 0;
        for (const name of fs.readdirSync(each.dir).sort()) {
            const bytes = fs.readFileSync(path.join(each.dir, name));
            const gzipped = zlib.gzipSync(bytes, {level: 9}).length;
            total += gzipped;
            console.log(`  ${name.padEnd(24)} ${String(bytes.length).padStart(8)} bytes, ${String(gzipped).padStart(7)} gzipped`);
        }
        console.log(`  all ${' '.repeat(20)} ${(total / 1024).toFixed(1)} KB gzipped`);
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
