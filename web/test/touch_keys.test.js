// The on-screen keys (web/touch.js) against the key table
// (tests/keys/key_table.txt): a tap on each key the table names in its
// touch column gives the program the table's bytes, as the machine
// received them. In Chromium with touch emulation, on a tablet, whose
// keyboard has every key.
//
//   POBO_WEB_DIR   the built page (default build-web/web)
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');

const {startBrowser, touchPage, waitUntil, startByTouch, tapKey} = require('./touch_driver.js');
const {readKeyTable, keystrokesTaken, differencesFromTable} = require('./key_table.js');

test('a tap on each on-screen key gives the program the table\'s bytes', async () => {
    const shared = await startBrowser();
    try {
        const {page} = await touchPage(shared.browser, 1024, 768);
        await page.goto(shared.url());
        await startByTouch(page);
        const rows = readKeyTable().filter((row) => row.touch !== null);
        const spans = [];
        for (const row of rows) {
            const before = await keystrokesTaken(page);
            await tapKey(page, row.touch);
            spans.push([before, await keystrokesTaken(page)]);
        }
        // Every tap's keystrokes are in the machine once the page's queue
        // is empty.
        await waitUntil(page, () => window.pobo.module.keyQueue.length === 0, undefined, 60000);
        const log = await page.evaluate(() => window.pobo.module.keyLog);
        const differences = differencesFromTable('on-screen keys', rows, spans, log, (row) => row.touch);
        assert.deepEqual(differences, []);
        assert.deepEqual(page.problems, []);
    } finally {
        await shared.close();
    }
});
