// The picture on phones and tablets (web/touch.js), in Debian's Chromium
// with device emulation (touch, device pixel ratio): the largest picture
// that still leaves on-screen keys of at least 48 CSS px, at a whole number
// of device pixels per screen pixel where one keeps enough of it, else cut
// to whole device pixels; keys and picture never overlap.
//
//   POBO_WEB_DIR   the built page (default build-web/web)
'use strict';

const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');

const {launchBrowser} = require('./browser.js');
const {
    startServer, waitUntil, waitForIdle, startByTouch, tapKey, layoutOnScreen, boxesOverlap,
} = require('./touch_driver.js');

const kMinKeyPx = 48;
// Browsers place boxes in 1/64 CSS px: at 3 device px per CSS px, a box's
// edge may be this far from the device pixel it stands for.
const kLayoutUnitPx = 0.1;

// pictureDevicePx: the picture's width in device pixels, worked out by hand.
// A phone held upright: as wide as the phone (1170 / 640 is no whole
// number, and 1 device pixel per screen pixel would leave a third of it).
// The same phone sideways: the keys beside the picture leave it 292 CSS px.
// Tablets: 2 device pixels per screen pixel.
const kDevices = [
    {name: 'phone upright', width: 390, height: 844, ratio: 3, pictureDevicePx: 1170, whole: false},
    {name: 'phone sideways', width: 844, height: 390, ratio: 3, pictureDevicePx: 876, whole: false},
    {name: 'small phone upright', width: 360, height: 800, ratio: 3, pictureDevicePx: 1080, whole: false},
    {name: 'tablet upright', width: 768, height: 1024, ratio: 2, pictureDevicePx: 1280, whole: true},
    {name: 'tablet sideways', width: 1024, height: 768, ratio: 2, pictureDevicePx: 1280, whole: true},
];

let shared = null;

before(async () => {
    shared = await startServer();
});

after(() => {
    if (shared) shared.close();
});

test('phones and tablets: the largest picture beside keys of 48 CSS px or more, on whole device pixels', async () => {
    for (const device of kDevices) {
        const where = `${device.name} ${device.width}x${device.height} @${device.ratio}x`;
        const session = await launchBrowser({viewport: {width: device.width, height: device.height},
                                             deviceScaleFactor: device.ratio, hasTouch: true, isMobile: true});
        try {
            const {page} = session;
            await page.goto(shared.url());
            // Past the information text, to the 640 x 480 screen.
            await startByTouch(page);
            await tapKey(page, 'Space');
            await waitForIdle(page, 1);
            await waitUntil(page, () => window.poboTouch.shown && !document.getElementById('screen').hidden);
            const found = await layoutOnScreen(page);
            assert.deepEqual(found.window, [device.width, device.height, device.ratio], where);
            const devicePx = (v) => v * device.ratio;
            const {picture} = found;
            // Whole device pixels, 4:3 to within one, on the screen.
            assert.ok(Math.abs(devicePx(picture.width) - device.pictureDevicePx) < kLayoutUnitPx,
                      `${where}: picture ${devicePx(picture.width)} device px wide`);
            assert.ok(Math.abs(devicePx(picture.height) - Math.floor(device.pictureDevicePx * 3 / 4)) < kLayoutUnitPx,
                      `${where}: not 4:3`);
            for (const edge of [picture.left, picture.top]) {
                assert.ok(Math.abs(devicePx(edge) - Math.round(devicePx(edge))) < kLayoutUnitPx, `${where}: edge at ${edge}`);
            }
            assert.equal(device.pictureDevicePx % 640 === 0, device.whole, where);
            assert.ok(picture.left >= 0 && picture.top >= 0 && picture.right <= device.width + 0.01 &&
                      picture.bottom <= device.height + 0.01, `${where}: the picture leaves the screen`);
            assert.ok(found.keys.length > 40, where);
            for (const key of found.keys) {
                assert.ok(key.width >= kMinKeyPx && key.height >= kMinKeyPx, `${where}: ${key.id} ${key.width}x${key.height}`);
                assert.ok(!boxesOverlap(key, picture), `${where}: ${key.id} covers the picture`);
            }
        } finally {
            await session.close();
        }
    }
});
