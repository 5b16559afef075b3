// The key table (tests/keys/key_table.txt): what each key must give the
// program, read for the page's tests. Keystrokes are written as the
// desktop host's key log writes them: "97", or "0 72" for a key without a
// character.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const kTablePath = path.join(__dirname, '..', '..', 'tests', 'keys', 'key_table.txt');

// "0,72" -> ['0 72']; "97" -> ['97']; "none" -> [].
function keystrokesOf(bytes) {
    if (bytes === 'none') return [];
    const values = bytes.split(',');
    const keystrokes = [];
    for (let i = 0; i < values.length; ++i) {
        keystrokes.push(values[i] === '0' ? `0 ${values[++i]}` : values[i]);
    }
    return keystrokes;
}

// Each row: {mods, x, webKey, webCode, touch, expected, line}; "none"
// columns come as null.
function readKeyTable() {
    const rows = [];
    fs.readFileSync(kTablePath, 'utf8').split('\n').forEach((text, index) => {
        if (text.trim() === '' || text.startsWith('#')) return;
        const fields = text.trim().split(/\s+/);
        if (fields.length !== 6) throw new Error(`${kTablePath}:${index + 1}: 6 columns wanted`);
        const [mods, x, webKey, webCode, touch, bytes] = fields.map((f) => (f === 'none' ? null : f));
        rows.push({
            mods: mods || 'none', x, webCode, touch, line: index + 1,
            webKey: webKey === 'U+0020' ? ' ' : webKey,
            expected: keystrokesOf(bytes || 'none'),
        });
    });
    return rows;
}

// A keystroke as the page's key log holds it, in the table's form.
function keystrokeText(key) {
    return key.extended ? `0 ${key.scan}` : String(key.first);
}

// How many keystrokes the page has taken from its keys so far: those in
// the machine and those still queued for it (in the order they came).
function keystrokesTaken(page) {
    return page.evaluate(() => {
        const m = window.pobo.module;
        return m.keyLog.length + m.keyQueue.length;
    });
}

// One line per row whose keystrokes (log[spans[i][0]..spans[i][1]]) differ
// from the table's, naming the host, the key (nameOf(row)) and both values.
function differencesFromTable(host, rows, spans, log, nameOf) {
    const differences = [];
    rows.forEach((row, i) => {
        const got = log.slice(spans[i][0], spans[i][1]).map(keystrokeText);
        if (JSON.stringify(got) !== JSON.stringify(row.expected)) {
            differences.push(`${host}: key ${nameOf(row)}: the table says [${row.expected.join(', ')}], ` +
                             `the page gave [${got.join(', ')}]`);
        }
    });
    return differences;
}

module.exports = {readKeyTable, keystrokesTaken, differencesFromTable};
