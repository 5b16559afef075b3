#!/usr/bin/env node
// Puts the built page together in one folder, as the web build's last step
// (src/hosts/web/CMakeLists.txt):
//
//   node web/stage.js OUTDIR PAGE WORKER FILE...
//
// PAGE is the page (index.html), WORKER the service worker's source, FILE
// every other file the page loads. Each FILE is written as NAME.HASH.EXT,
// HASH the first 12 hex digits of its content's SHA-256, so a name always
// means the same bytes: a page can never get one build's index.html with
// another build's scripts, and a browser may keep such a file for good.
// Where the page or the manifest names a file as "./NAME" (quoted), the
// hashed name is put in (a NAME not given is an error); plain mentions (the
// page's messages) stay.
//
// The service worker gets the list of every file the page loads, and the
// build's version (a hash of the page, which names all the others): the
// list is never written by hand. Files of earlier builds are removed from
// OUTDIR. On a fault: one line on standard error, exit status 1.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const kHashDigits = 12;
// Files in which "./NAME" references are rewritten, after the files they name.
const kDocuments = new Set(['.webmanifest']);

function hashOf(bytes) {
    return crypto.createHash('sha256').update(bytes).digest('hex').slice(0, kHashDigits);
}

function hashedName(name, bytes) {
    const extension = path.extname(name);
    return `${path.basename(name, extension)}.${hashOf(bytes)}${extension}`;
}

// text with every quoted "./NAME" replaced by the hashed name `names` (a
// Map of name to hashed name) gives it. A file named so that is not among
// the page's files is a fault of the build: the page would load it from
// the network, and offline not at all.
function rewriteReferences(text, names, where) {
    return text.replace(/(["'])\.\/([\w.-]+)\1/g, (whole, quote, name) => {
        if (!names.has(name)) throw new Error(`${where} names ./${name}, which is not among the page's files`);
        return `${quote}${names.get(name)}${quote}`;
    });
}

// Writes a file whole: a server serving OUTDIR meanwhile never sends half of one.
function writeWhole(file, bytes) {
    const temporary = `${file}.part`;
    fs.writeFileSync(temporary, bytes);
    fs.renameSync(temporary, file);
}

function stage(outDir, pagePath, workerPath, files) {
    fs.mkdirSync(outDir, {recursive: true});
    const names = new Map();  // name in the sources -> name in OUTDIR
    const contents = new Map();
    const ordered = [...files.filter((file) => !kDocuments.has(path.extname(file))),
                     ...files.filter((file) => kDocuments.has(path.extname(file)))];
    for (const file of ordered) {
        const name = path.basename(file);
        let bytes = fs.readFileSync(file);
        if (kDocuments.has(path.extname(file))) bytes = Buffer.from(rewriteReferences(bytes.toString('utf8'), names, name));
        names.set(name, hashedName(name, bytes));
        contents.set(names.get(name), bytes);
    }
    const page = rewriteReferences(fs.readFileSync(pagePath, 'utf8'), names, path.basename(pagePath));
    const version = hashOf(page);
    // The page itself is kept as './', the address the page is opened at.
    const kept = ['./', ...contents.keys()];
    const worker = fs.readFileSync(workerPath, 'utf8')
                       .replace('@POBO_WEB_VERSION@', version)
                       .replace("'@POBO_WEB_FILES@'", JSON.stringify(kept));
    // The hashed files first, then the page that names them, then the worker
    // that keeps them all.
    for (const [name, bytes] of contents) {
        const file = path.join(outDir, name);
        if (!fs.existsSync(file)) writeWhole(file, bytes);
    }
    writeWhole(path.join(outDir, 'index.html'), page);
    writeWhole(path.join(outDir, 'service-worker.js'), worker);
    const current = new Set([...contents.keys(), 'index.html', 'service-worker.js']);
    for (const name of fs.readdirSync(outDir)) {
        if (!current.has(name)) fs.rmSync(path.join(outDir, name), {recursive: true, force: true});
    }
    return {version, files: kept};
}

module.exports = {stage, hashedName};

if (require.main === module) {
    const [outDir, pagePath, workerPath, ...files] = process.argv.slice(2);
    if (!outDir || !pagePath || !workerPath) {
        console.error('usage: node web/stage.js OUTDIR PAGE WORKER FILE...');
        process.exit(2);
    }
    try {
        stage(outDir, pagePath, workerPath, files);
    } catch (error) {
        console.error(`stage.js: ${error.message}`);
        process.exit(1);
    }
}
