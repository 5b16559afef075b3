// The browsers the page's tests and its load benchmark (bench/web_load.js)
// run in, headless, each launch with a fresh empty profile: Debian's
// Chromium (driven by playwright-core) and Debian's firefox-esr (driven by
// puppeteer-core over WebDriver BiDi, behind the same few page calls the
// tests use, so a test reads the same in both).
//
//   POBO_BROWSER   chromium (default) or firefox: the engine of the page tests
//   POBO_CHROMIUM  Chromium (default /usr/bin/chromium)
//   POBO_FIREFOX   Firefox (default /usr/bin/firefox-esr)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const kBrowser = process.env.POBO_CHROMIUM || '/usr/bin/chromium';
const kFirefox = process.env.POBO_FIREFOX || '/usr/bin/firefox-esr';
const kBrowserFlags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                       '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const kEngines = ['chromium', 'firefox'];

// The engine named by POBO_BROWSER; anything else is named once, and
// Chromium used.
function chosenEngine() {
    const wanted = process.env.POBO_BROWSER || 'chromium';
    if (kEngines.includes(wanted)) return wanted;
    console.warn(`POBO_BROWSER=${wanted} is not one of ${kEngines.join(', ')}: using chromium`);
    return 'chromium';
}
const kEngine = chosenEngine();

// A Firefox page (puppeteer-core) with the calls of a Playwright page that
// the tests make.
function firefoxPage(page, viewport) {
    let size = viewport;
    const kConsoleTypes = {warn: 'warning'};  // Playwright's names
    return {
        engine: 'firefox',
        raw: page,
        keyboard: page.keyboard,
        mouse: page.mouse,
        goto: (url, options = {}) => page.goto(url, {
            // Nothing earlier than the document's arrival is offered over BiDi.
            waitUntil: options.waitUntil === 'commit' ? 'domcontentloaded' : (options.waitUntil || 'load'),
            timeout: options.timeout}),
        reload: (options = {}) => page.reload({waitUntil: options.waitUntil === 'commit' ? 'domcontentloaded' : 'load'}),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        waitForFunction: (fn, arg, options = {}) => page.waitForFunction(
            fn, {timeout: options.timeout, polling: options.polling || 'raf'}, arg),
        waitForTimeout: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
        click: (selector) => page.click(selector),
        screenshot: async (options = {}) => Buffer.from(await page.screenshot({type: 'png', ...options})),
        setViewportSize: async (wanted) => {
            size = {...size, ...wanted};
            await page.setViewport(size);
        },
        content: () => page.content(),
        on: (event, listener) => {
            if (event === 'console') {
                page.on('console', (message) => listener({
                    type: () => kConsoleTypes[message.type()] || message.type(),
                    text: () => message.text(),
                }));
            } else {
                page.on(event, listener);
            }
        },
        close: () => page.close(),
    };
}

async function launchFirefox(profile, options) {
    const puppeteer = require('puppeteer-core');
    const viewport = {width: 1280, height: 720, deviceScaleFactor: 1, ...(options.viewport || {}),
                      ...(options.deviceScaleFactor ? {deviceScaleFactor: options.deviceScaleFactor} : {})};
    // Firefox wants a home of its own (it may run as root here) and no display.
    const browser = await puppeteer.launch({
        browser: 'firefox', executablePath: kFirefox, headless: true, userDataDir: profile,
        env: {...process.env, HOME: profile, MOZ_HEADLESS: '1'},
        extraPrefsFirefox: {
            // No first-run pages, no updates, no telemetry: nothing but the page.
            'browser.shell.checkDefaultBrowser': false,
            'app.update.enabled': false,
            'datareporting.policy.dataSubmissionEnabled': false,
            'toolkit.telemetry.enabled': false,
            'javascript.enabled': options.javaScriptEnabled !== false,
            // Full screen without the user's gesture counting twice.
            'full-screen-api.allow-trusted-requests-only': false,
        }});
    // A fresh tab takes its size only once it shows a document.
    const sized = async (page) => {
        await page.goto('about:blank');
        await page.setViewport(viewport);
        return firefoxPage(page, viewport);
    };
    const newPage = async () => sized(await browser.newPage());
    const [first] = await browser.pages();
    const page = first ? await sized(first) : await newPage();
    return {context: {newPage}, page, close: () => browser.close()};
}

async function launchChromium(profile, options) {
    const {chromium} = require('playwright-core');
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: kBrowser, headless: true, args: kBrowserFlags, ...options});
    const page = context.pages()[0] || await context.newPage();
    page.engine = 'chromium';
    return {context, page, close: () => context.close()};
}

// Gives {engine, context, page, close()}: the page in a fresh profile of the
// engine (default: POBO_BROWSER's). Options are Playwright's
// launchPersistentContext's (viewport, deviceScaleFactor, hasTouch,
// javaScriptEnabled...); Firefox takes viewport, deviceScaleFactor and
// javaScriptEnabled.
async function launchBrowser(options = {}, engine = kEngine) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), `pobo-${engine}-`));
    let launched = null;
    try {
        launched = await (engine === 'firefox' ? launchFirefox : launchChromium)(profile, options);
    } catch (error) {
        fs.rmSync(profile, {recursive: true, force: true});
        throw error;
    }
    return {
        engine,
        context: launched.context,
        page: launched.page,
        close: async () => {
            await launched.close();
            fs.rmSync(profile, {recursive: true, force: true});
        },
    };
}

module.exports = {launchBrowser, kBrowser, kBrowserFlags, kEngine, kEngines};
