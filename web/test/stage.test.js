// web/stage.js, which puts the built page together: each file named by its
// content's hash, the page's "./NAME" references pointed at those names,
// the service worker given the list of every file and the build's version,
// the files of an earlier build removed; a reference to a file the build
// does not have stops it with one line.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');

const kStageJs = path.join(__dirname, '..', 'stage.js');
const {stage} = require(kStageJs);

let scratch = '';

before(() => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'pobo-stage-'));
});

after(() => {
    if (scratch) fs.rmSync(scratch, {recursive: true, force: true});
});

// A small page in `folder`: {page, worker, files}, its script's text given.
function sources(folder, script) {
    fs.mkdirSync(folder, {recursive: true});
    const write = (name, text) => {
        fs.writeFileSync(path.join(folder, name), text);
        return path.join(folder, name);
    };
    return {
        page: write('index.html', `<script src="./toy.js"></script><link href='./app.webmanifest'>` +
                                  `<p>Could not load toy.js</p><script>fetch('./toy.wasm')</script>`),
        worker: write('worker.js', "const kVersion = '@POBO_WEB_VERSION@';\nconst kFiles = '@POBO_WEB_FILES@';\n"),
        files: [write('app.webmanifest', '{"icons": [{"src": "./icon.png"}]}'), write('toy.js', script),
                write('toy.wasm', 'wasm'), write('icon.png', 'png')],
    };
}

function workerOf(out) {
    const text = fs.readFileSync(path.join(out, 'service-worker.js'), 'utf8');
    return {version: /kVersion = '([0-9a-f]+)'/.exec(text)[1], files: JSON.parse(/kFiles = (\[.*\]);/.exec(text)[1])};
}

test('every file named by its hash, the page and manifest pointing at those names, the worker listing them', () => {
    const out = path.join(scratch, 'out');
    const first = sources(path.join(scratch, 'first'), 'one');
    const built = stage(out, first.page, first.worker, first.files);
    const names = fs.readdirSync(out).sort();
    const hashed = (stem, extension) => names.find((name) => new RegExp(`^${stem}\\.[0-9a-f]{12}\\.${extension}$`).test(name));
    for (const [stem, extension] of [['toy', 'js'], ['toy', 'wasm'], ['icon', 'png'], ['app', 'webmanifest']]) {
        assert.ok(hashed(stem, extension), `${stem}.${extension} in ${names}`);
    }
    assert.equal(names.length, 6);  // and index.html, service-worker.js
    const page = fs.readFileSync(path.join(out, 'index.html'), 'utf8');
    assert.equal(page, `<script src="${hashed('toy', 'js')}"></script><link href='${hashed('app', 'webmanifest')}'>` +
                       `<p>Could not load toy.js</p><script>fetch('${hashed('toy', 'wasm')}')</script>`);
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(out, hashed('app', 'webmanifest')))),
                     {icons: [{src: hashed('icon', 'png')}]});
    assert.deepEqual(workerOf(out), {version: built.version, files: built.files});
    assert.deepEqual([...built.files].sort(), ['./', ...names.filter((n) => !/^(index\.html|service-worker\.js)$/.test(n))].sort());

    // The next build: a changed script gets a new name, the page a new
    // version; the same bytes keep their names; the old script is gone.
    const next = sources(path.join(scratch, 'next'), 'two');
    const rebuilt = stage(out, next.page, next.worker, next.files);
    const nextNames = fs.readdirSync(out).sort();
    assert.notEqual(rebuilt.version, built.version);
    assert.ok(!nextNames.includes(hashed('toy', 'js')), 'the old script stayed');
    assert.ok(nextNames.includes(hashed('toy', 'wasm')) && nextNames.includes(hashed('icon', 'png')));
    assert.equal(nextNames.length, 6);
});

test('a page naming a file the build does not have: one line, and a failed build', () => {
    const broken = sources(path.join(scratch, 'broken'), 'one');
    fs.appendFileSync(broken.page, '<script src="./missing.js"></script>');
    const run = childProcess.spawnSync(process.execPath, [kStageJs, path.join(scratch, 'broken-out'), broken.page,
                                                          broken.worker, ...broken.files],
                                       {encoding: 'utf8', timeout: 30000});
    assert.equal(run.status, 1);
    assert.equal(run.stderr, "stage.js: index.html names ./missing.js, which is not among the page's files\n");
});
