// The screen a page's canvas shows, and how it differs from pobo-replay's,
// for the page's, the touch and the names tests.
'use strict';

const {toRgba} = require('./png.js');

// The screen on show, as its canvas holds it.
async function captureScreen(page, name) {
    const shot = await page.evaluate(() => {
        const canvas = [...document.querySelectorAll('canvas')].find((c) => !c.hidden);
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let binary = '';
        for (let i = 0; i < data.length; i += 0x8000) {
            binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        }
        return {width: canvas.width, height: canvas.height, base64: btoa(binary)};
    });
    return {name, width: shot.width, height: shot.height, rgba: new Uint8Array(Buffer.from(shot.base64, 'base64'))};
}

// Where the canvas differs from the replay's screen, in words a reader can
// check; null when they are the same.
function screenDifference(capture, expected) {
    if (capture.width !== expected.width || capture.height !== expected.height) {
        return `${capture.width}x${capture.height} shown, ${expected.width}x${expected.height} expected`;
    }
    const want = toRgba(expected);
    let differing = 0;
    let first = null;
    for (let i = 0; i < want.length; i += 4) {
        if (want[i] !== capture.rgba[i] || want[i + 1] !== capture.rgba[i + 1] || want[i + 2] !== capture.rgba[i + 2]) {
            if (first === null) first = i / 4;
            ++differing;
        }
    }
    if (differing === 0) return null;
    const x = first % capture.width;
    const y = Math.floor(first / capture.width);
    return `${differing} pixels differ, the first at (${x}, ${y}): ` +
           `shown ${[...capture.rgba.subarray(first * 4, first * 4 + 3)]}, expected ${[...want.subarray(first * 4, first * 4 + 3)]}`;
}

module.exports = {captureScreen, screenDifference};
