// The toy on a touch screen (web/touch.js), in Debian's Chromium with touch
// emulation, in a phone held upright, the same phone sideways, and a
// tablet: the on-screen keys play exactly as a keyboard's keys do (screens
// compared with pobo-replay fed the same keys at the same machine times),
// many fingers at once are many keys, a held corner gives Esc, and the
// browser's own gestures never reach the page.
//
//   POBO_SHOTS_DIR   when set, a picture of each layout is saved there
//                    (docs/touch-*.png in the README)
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');

const {
    startBrowser, touchPage, waitUntil, waitForIdle, middleOf, startByTouch, tapKey, captureScreen,
    screenDifference, replayOfPage, layoutOnScreen, boxesOverlap,
} = require('./touch_driver.js');
const {runReplay} = require('./replay.js');

// pictureWidth: as wide as the phone; beside the keys of a phone held
// sideways (below them it would be a strip of 152 x 114); 1:1 where that
// fits, keeping whole pixels.
const kLayouts = [
    {name: 'portrait', width: 390, height: 844, pictureWidth: 390},
    {name: 'landscape', width: 844, height: 390, pictureWidth: 292},
    {name: 'tablet', width: 1024, height: 768, pictureWidth: 640},
];
const kMinKeyPx = 48;
const kHoldMs = 3000;
// G, its spelling boxes B R M, the key that closes them, then one key per
// part of the car: body, back wheel, front wheel, back window, front window.
const kCarTaps = ['G', 'B', 'R', 'M', 'Space', '1', '2', '3', '4'];
// The key that writes "BRRM - BRRM" and starts the wheels turning.
const kCarLastTap = '5';
// Five fingers at once: '#' echoes the codes of the keys after it.
const kFiveFingers = ['#', 'A', 'B', 'Enter', '7'];
const kFiveFingersTyped = 'key # a b Enter 7';

let shared = null;

before(async () => {
    shared = await startBrowser();
});

after(async () => {
    if (shared) await shared.close();
});

// Every screen the program waited on matches the replay's.
function assertScreensMatch(captures, replay) {
    captures.forEach((capture, i) => {
        const expected = i + 1 < replay.keyTimesMs.length ? replay.screenAt(replay.keyTimesMs[i + 1])
                                                         : replay.finalScreen;
        assert.equal(screenDifference(capture, expected), null, `after ${capture.name}`);
    });
}

// Several fingers touch at once, then all lift.
async function touchAtOnce(page, points) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.dispatchTouchEvent', {
        type: 'touchStart', touchPoints: points.map((p, i) => ({x: p.x, y: p.y, id: i, radiusX: 10, radiusY: 10}))});
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await cdp.detach();
}

// The on-screen keys: every one there, at least kMinKeyPx each way, on the
// screen, clear of one another, of the picture and of the Esc corner; the
// picture 4:3, drawn pixel by pixel, as wide as the layout promises.
async function assertLayout(page, layout) {
        const found = await layoutOnScreen(page);
        const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= layout.width + 0.5 && r.bottom <= layout.height + 0.5;
        const ids = found.keys.map((k) => k.id).sort();
        const expected = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/#',
                          'Up', 'Down', 'Left', 'Right', 'Home', 'End', 'Enter', 'Backspace', 'Space'].sort();
        assert.deepEqual(ids, expected);
        for (const key of found.keys) {
            assert.ok(key.width >= kMinKeyPx && key.height >= kMinKeyPx, `${key.id}: ${key.width}x${key.height}`);
            assert.ok(inside(key), `${key.id} off the screen`);
            assert.ok(!boxesOverlap(key, found.picture), `${key.id} covers the picture`);
            assert.ok(!boxesOverlap(key, found.corner), `${key.id} under the Esc corner`);
        }
        assert.deepEqual(found.pixels, [640, 480]);
        assert.ok(inside(found.picture), 'the picture leaves the screen');
        assert.ok(Math.abs(found.picture.width * 3 - found.picture.height * 4) < 4, 'not 4:3');
        assert.equal(found.rendering, 'pixelated');
        assert.equal(found.picture.width, layout.pictureWidth);
    for (let i = 0; i < found.keys.length; ++i) {
        for (let j = i + 1; j < found.keys.length; ++j) {
            assert.ok(!boxesOverlap(found.keys[i], found.keys[j]), `${found.keys[i].id} and ${found.keys[j].id} overlap`);
        }
    }
}

for (const layout of kLayouts) {
    describe(`${layout.name} ${layout.width}x${layout.height}`, () => {
        test('big keys and a 4:3 picture share the screen; tapping G and its spelling builds the car as pobo-replay does', async () => {
            const {context, page} = await touchPage(shared.browser, layout.width, layout.height);
            await page.goto(shared.url());
            await waitUntil(page, () => window.pobo.state === 'ready');
            assert.equal(await page.locator('#start-hint').innerText(), 'Touch to play');
            await startByTouch(page);
            // The first tap lets the page play sound and go full screen, as a first key does.
            assert.deepEqual(await page.evaluate(() => [window.pobo.module.audioContext !== null,
                                                        document.fullscreenElement !== null]), [true, true]);
            const captures = [];
            for (const id of kCarTaps) {
                await tapKey(page, id);
                await waitForIdle(page, captures.length + 1);
                captures.push(await captureScreen(page, id));
                if (captures.length === 1) await assertLayout(page, layout);
            }
            const replay = await replayOfPage(page);
            const expectedKeys = ['byte 103', 'byte 98', 'byte 114', 'byte 109', 'byte 32',
                                  'byte 49', 'byte 50', 'byte 51', 'byte 52'];
            assert.deepEqual(replay.keyLog.map((k) => (k.extended ? `scan ${k.scan}` : `byte ${k.first}`)), expectedKeys);
            assertScreensMatch(captures, replay);
            if (process.env.POBO_SHOTS_DIR) {
                // The finished car with its words and turning wheels.
                await tapKey(page, kCarLastTap);
                await page.waitForTimeout(800);
                await page.screenshot({path: path.join(process.env.POBO_SHOTS_DIR, `touch-${layout.name}.png`)});
            }
            assert.deepEqual(page.problems, []);
            await context.close();
        });

        test('scrolling and pinching change nothing; five fingers at once are five keys; a keyboard puts the keys away', async () => {
            const {context, page} = await touchPage(shared.browser, layout.width, layout.height);
            // A page that does scroll and zoom, to show that the gestures are real.
            await page.setContent('<meta name="viewport" content="width=device-width">' +
                                  '<div style="height: 5000px; background: linear-gradient(#fff, #00f)"></div>');
            const cdp = await context.newCDPSession(page);
            // Within the box given: a finger swiping up, one pulling down,
            // two fingers spreading apart, and before them a touchpad's pinch.
            // seen(step), when given, is called after the pinch and after the
            // first swipe (the second swipe scrolls back).
            const gestures = async (box, seen = async () => {}) => {
                const x = box.x + box.width / 2;
                const y = box.y + box.height / 2;
                const reach = Math.min(box.width, box.height) / 2 - 10;
                const moves = async (from, to) => {
                    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: from(0)});
                    for (let step = 1; step <= 10; ++step) {
                        await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: to(step / 10)});
                    }
                    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
                };
                await cdp.send('Input.synthesizePinchGesture', {x, y, scaleFactor: 2});
                await seen('pinch');
                const swipe = (dy) => (f) => [{x, y: y - dy * (f - 0.5), id: 1}];
                await moves(swipe(2 * reach), swipe(2 * reach));
                await seen('swipe');
                await moves(swipe(-2 * reach), swipe(-2 * reach));
                const spread = (f) => [{x: x - 10 - f * (reach - 10), y, id: 1}, {x: x + 10 + f * (reach - 10), y, id: 2}];
                await moves(spread, spread);
            };
            const view = () => page.evaluate(() => ({scale: window.visualViewport.scale, x: window.scrollX,
                                                      y: window.visualViewport.pageTop, marker: window.marker === true}));
            // Each gesture is looked at right after it: the second swipe
            // scrolls back what the first scrolled, by as much as the
            // page's fling left over, so the end says nothing.
            const control = {};
            await gestures({x: 0, y: 0, width: layout.width, height: layout.height}, async (step) => {
                control[step] = await view();
            });
            assert.ok(control.pinch.scale > 1.2, `the pinch did nothing here: ${JSON.stringify(control)}`);
            assert.ok(control.swipe.y > control.pinch.y, `the swipe did nothing here: ${JSON.stringify(control)}`);

            await page.goto(shared.url());
            await startByTouch(page);
            await tapKey(page, 'Space');  // closes the information screen; then the greeting waits
            await waitForIdle(page, 1);
            await page.evaluate(() => { window.marker = true; });
            const before = await captureScreen(page, 'greeting');
            await gestures(await page.locator('canvas:not([hidden])').boundingBox());
            await page.waitForTimeout(300);
            assert.deepEqual(await view(), {scale: 1, x: 0, y: 0, marker: true});
            assert.equal(await page.evaluate(() => window.pobo.module.keyLog.length), 1, 'a gesture pressed a key');
            // A long press's menu and text selection are kept from the browser too.
            assert.deepEqual(await page.evaluate(() => {
                const menu = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
                document.querySelector('#touch-keys .key').dispatchEvent(menu);
                return {menuKept: menu.defaultPrevented, select: getComputedStyle(document.body).userSelect,
                        touchAction: getComputedStyle(document.body).touchAction};
            }), {menuKept: true, select: 'none', touchAction: 'none'});
            const afterGestures = await captureScreen(page, 'after the gestures');
            assert.ok(Buffer.from(afterGestures.rgba).equals(Buffer.from(before.rgba)), 'the screen changed');

            const points = [];
            for (const id of kFiveFingers) points.push(await middleOf(page, `#touch-keys [data-key="${id}"]`));
            await touchAtOnce(page, points);
            await waitForIdle(page, 1 + kFiveFingers.length);
            const shown = await captureScreen(page, 'five fingers');
            const keyLog = await page.evaluate(() => window.pobo.module.keyLog);
            assert.deepEqual(keyLog.slice(1).map((k) => k.first), [35, 97, 98, 13, 55]);
            // The same five keys typed at that moment.
            const handedMs = keyLog.slice(1).map((k) => Math.ceil(k.ms));
            assert.equal(new Set(handedMs).size, 1, `the five keys came apart: ${handedMs}`);
            const typed = runReplay({script: `at ${Math.ceil(keyLog[0].ms)}\nkey Space\nat ${handedMs[0]}\n${kFiveFingersTyped}\n`,
                                     startTimeS: 0, snapshotsMs: []});
            assert.match(typed.endLine, /waiting for a key/);
            assert.equal(screenDifference(shown, typed.finalScreen), null);

            // '#' reads on: a physical key puts the on-screen keys away and
            // the picture takes the whole screen; a touch brings them back
            // and presses none of them.
            await page.keyboard.press('q');
            await waitForIdle(page, 7);
            const away = await page.evaluate(() => {
                const canvas = [...document.querySelectorAll('canvas')].find((c) => !c.hidden);
                return {keys: document.getElementById('touch-keys').hidden, corner: document.getElementById('touch-esc').hidden,
                        placedByTouch: canvas.style.position !== '', width: canvas.getBoundingClientRect().width};
            });
            assert.deepEqual({...away, width: undefined}, {keys: true, corner: true, placedByTouch: false, width: undefined});
            assert.ok(away.width >= layout.pictureWidth, `the picture shrank to ${away.width} px`);
            const {x, y} = await middleOf(page, 'canvas:not([hidden])');
            await page.touchscreen.tap(x, y);
            await page.locator('#touch-keys [data-key="G"]').waitFor();
            await tapKey(page, 'Z');
            await waitForIdle(page, 8);
            const echoed = await captureScreen(page, 'q and z echoed');
            const replay = await replayOfPage(page);
            assert.deepEqual(replay.keyLog.slice(6).map((k) => k.first), [113, 122]);
            assert.equal(screenDifference(echoed, replay.finalScreen), null);
            assert.deepEqual(page.problems, []);
            await context.close();
        });

        test('holding the corner for 3 seconds is Esc: it ends Draw, then asks, and Y ends the toy', async () => {
            const {context, page} = await touchPage(shared.browser, layout.width, layout.height);
            // The screen's wake lock, as a browser that has one gives it.
            await context.addInitScript(() => {
                window.wakeLocks = [];
                Object.defineProperty(navigator, 'wakeLock', {value: {request: (type) => {
                    const lock = new EventTarget();
                    lock.type = type;
                    lock.released = false;
                    lock.release = () => {
                        lock.released = true;
                        return Promise.resolve();
                    };
                    window.wakeLocks.push(lock);
                    return Promise.resolve(lock);
                }}});
            });
            await page.clock.install();
            await page.goto(shared.url());
            await startByTouch(page);
            await tapKey(page, 'D');
            await waitForIdle(page, 1);
            assert.deepEqual(await page.evaluate(() => window.wakeLocks.map((l) => [l.type, l.released])), [['screen', false]]);

            const cdp = await context.newCDPSession(page);
            const corner = await middleOf(page, '#touch-esc');
            const hold = async (ms) => {
                await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: corner.x, y: corner.y, id: 1}]});
                await page.clock.runFor(ms);
                const filled = await page.evaluate(() => Number(getComputedStyle(document.getElementById('touch-esc')).getPropertyValue('--held')));
                await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
                return filled;
            };
            const keys = () => page.evaluate(() => window.pobo.module.keyLog.map((k) => k.first));
            // A shorter hold shows the filling and sends nothing.
            const partly = await hold(kHoldMs - 500);
            assert.ok(partly > 0.5 && partly < 1, `the corner showed ${partly} filled`);
            await page.clock.runFor(500);
            assert.deepEqual(await keys(), [100]);
            // Held long enough: Esc ends Draw; again: the quit question.
            assert.equal(await hold(kHoldMs + 100), 1);
            await waitForIdle(page, 2);
            assert.equal(await hold(kHoldMs + 100), 1);
            await waitForIdle(page, 3);
            assert.deepEqual(await keys(), [100, 27, 27]);
            const question = await captureScreen(page, 'the quit question');
            await tapKey(page, 'Y');
            await waitUntil(page, () => window.pobo.state === 'ended');
            assert.deepEqual(await keys(), [100, 27, 27, 121]);
            assert.equal(await page.evaluate(() => window.pobo.module.exitStatus), 1);
            const replay = await replayOfPage(page);
            assert.match(replay.endLine, /^ended: exit status 1 at /);
            assert.equal(screenDifference(question, replay.screenAt(replay.keyTimesMs[3])), null);
            assert.deepEqual(await page.evaluate(() => window.wakeLocks.map((l) => l.released)), [true]);
            assert.deepEqual(page.problems, []);
            await context.close();
        });
    });
}

test('a browser without a screen wake lock plays all the same', async () => {
    const {context, page} = await touchPage(shared.browser, 390, 844);
    await context.addInitScript(() => { delete Navigator.prototype.wakeLock; });
    await page.goto(shared.url());
    await startByTouch(page);
    await tapKey(page, '4');
    await waitForIdle(page, 1);
    assert.deepEqual(page.problems, []);
    await context.close();
});
