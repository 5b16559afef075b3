// Debian's Chromium, headless, each launch with a fresh empty profile, for
// the page's tests and its load benchmark (bench/web_load.js).
//
//   POBO_CHROMIUM  the browser (default /usr/bin/chromium)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const {chromium} = require('playwright-core');

const kBrowser = process.env.POBO_CHROMIUM || '/usr/bin/chromium';
const kBrowserFlags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                       '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// Gives {context, page, close()}; options go to launchPersistentContext
// (viewport, javaScriptEnabled, ...).
async function launchBrowser(options = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pobo-chromium-'));
    let context = null;
    try {
        context = await chromium.launchPersistentContext(profile, {
            executablePath: kBrowser, headless: true, args: kBrowserFlags, ...options});
    } catch (error) {
        fs.rmSync(profile, {recursive: true, force: true});
        throw error;
    }
    const page = context.pages()[0] || await context.newPage();
    return {
        context,
        page,
        close: async () => {
            await context.close();
            fs.rmSync(profile, {recursive: true, force: true});
        },
    };
}

module.exports = {launchBrowser, kBrowser, kBrowserFlags};
