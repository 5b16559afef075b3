// Runs pobo-replay, the toy on its headless host, to learn what the page
// should have shown and played for the same keys at the same moments.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const {readIndexedPng} = require('./png.js');

const kRepoRoot = path.resolve(__dirname, '..', '..');

// POBO_REPLAY, else the desktop build's (build/, or build-webref/ which the
// web tests may build for themselves).
function replayPath() {
    const candidates = process.env.POBO_REPLAY
        ? [process.env.POBO_REPLAY]
        : ['build/pobo-replay', 'build-webref/pobo-replay'].map((p) => path.join(kRepoRoot, p));
    const found = candidates.find((p) => fs.existsSync(p));
    if (!found) throw new Error(`pobo-replay not found (tried ${candidates.join(', ')}); set POBO_REPLAY`);
    return found;
}

// A key script line for a keystroke as the page logged it.
function keyName(key) {
    const kScanNames = {72: 'Up', 80: 'Down', 75: 'Left', 77: 'Right', 71: 'Home', 79: 'End',
                        73: 'PgUp', 81: 'PgDn', 82: 'Insert', 83: 'Delete'};
    if (key.extended) {
        if (key.scan >= 59 && key.scan <= 68) return `F${key.scan - 58}`;
        if (kScanNames[key.scan]) return kScanNames[key.scan];
        throw new Error(`no script name for scan code ${key.scan}`);
    }
    return `byte ${key.first}`;
}

// Runs the script; snapshotsMs: moments whose screens to keep; forenames:
// "A,B" for the run, or none for the built-in ones.
// Gives {endLine, tones: [{ms, hz}], screenAt(ms), finalScreen}.
function runReplay({script, startTimeS, snapshotsMs, forenames}) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'pobo-replay-'));
    const args = ['--time', String(startTimeS), '--tones', path.join(folder, 'tones.csv'),
                  '--png', path.join(folder, 'final.png')];
    for (const ms of snapshotsMs) args.push('--png-at', `${ms}:${path.join(folder, `at-${ms}.png`)}`);
    if (forenames !== undefined) args.push('--forenames', forenames);
    args.push('-');
    const run = childProcess.spawnSync(replayPath(), args, {input: script, encoding: 'utf8'});
    if (run.status !== 0) throw new Error(`pobo-replay failed (${run.status}): ${run.stderr}`);
    const lines = run.stdout.trim().split('\n');
    const tones = fs.readFileSync(path.join(folder, 'tones.csv'), 'utf8').trim().split('\n')
        .filter((line) => line !== '')
        .map((line) => {
            const [ms, hz] = line.split(',').map(Number);
            return {ms, hz};
        });
    const read = (name) => readIndexedPng(fs.readFileSync(path.join(folder, name)));
    const screens = new Map(snapshotsMs.map((ms) => [ms, read(`at-${ms}.png`)]));
    const finalScreen = read('final.png');
    fs.rmSync(folder, {recursive: true, force: true});
    return {endLine: lines[lines.length - 1], tones, screenAt: (ms) => screens.get(ms), finalScreen};
}

module.exports = {runReplay, keyName};
