#!/usr/bin/env node
// Serves a folder (the web build: build-web/web) on 127.0.0.1, for playing
// locally and for the page's tests. No dependencies: node's own http.
//
//   node web/serve.js [FOLDER] [--port PORT]
//
// FOLDER defaults to build-web/web beside this script's folder, PORT to
// 8080; port 0 picks a free port. The line "serving http://127.0.0.1:PORT/
// from FOLDER" on standard output says which. Only files inside FOLDER are
// ever served, and only for GET and HEAD; a request that cannot name such a
// file gets 400, 403, 404 or 405, never a file from elsewhere and never the
// end of the server.
//
// Files are sent compressed (gzip, or brotli where the browser takes it)
// when that makes them smaller: each is compressed once and kept in memory
// until it changes. A file whose name carries its content's hash
// (NAME.HASH.EXT, as web/stage.js writes them) never changes, and browsers
// may keep it for good; the others are checked each time (ETag, 304).
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const kDefaultFolder = path.join(__dirname, '..', 'build-web', 'web');
const kDefaultPort = 8080;

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',  // the page's scripts and its service worker
    '.mjs': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',              // WebAssembly.compileStreaming insists on it
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.css': 'text/css; charset=utf-8',
    '.txt': 'text/plain; charset=utf-8',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.ico': 'image/x-icon',
};

// Names with a content hash, as web/stage.js writes them.
const kHashedName = /\.[0-9a-f]{12}\.[a-z]+$/;
// Smaller files are sent as they are: compressing them saves nothing.
const kCompressFromBytes = 256;
const kCompressible = /^(text\/|application\/(wasm|json|manifest\+json)|image\/svg\+xml)/;

// The encodings the request accepts that we give, best first.
function acceptedEncodings(request) {
    const accepted = new Set();
    for (const part of String(request.headers['accept-encoding'] || '').split(',')) {
        const [name, ...options] = part.trim().toLowerCase().split(';');
        const refused = options.some((option) => /^\s*q\s*=\s*0(\.0*)?\s*$/.test(option));
        if (name && !refused) accepted.add(name);
    }
    return ['br', 'gzip'].filter((name) => accepted.has(name));
}

// Compressed copies, by file, kept while the file's tag stays the same.
const compressedCopies = new Map();

function compressedCopy(file, tag, body, encoding) {
    let copies = compressedCopies.get(file);
    if (!copies || copies.tag !== tag) {
        copies = {tag, byEncoding: new Map()};
        compressedCopies.set(file, copies);
    }
    if (!copies.byEncoding.has(encoding)) {
        copies.byEncoding.set(encoding, encoding === 'br'
            ? zlib.brotliCompressSync(body, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11}})
            : zlib.gzipSync(body, {level: 9}));
    }
    return copies.byEncoding.get(encoding);
}

function answer(response, status, text, head = false) {
    const body = Buffer.from(`${text}\n`);
    response.writeHead(status, {'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length,
                                'X-Content-Type-Options': 'nosniff'});
    response.end(head ? undefined : body);
}

// Whether `file` (an absolute, normalised path) lies inside `root`.
function inside(root, file) {
    return file === root || file.startsWith(root.endsWith(path.sep) ? root : root + path.sep);
}

// The file a request's path names, inside root, or {status, text} saying why
// there is none. Looks at nothing outside root: `..` and encoded separators
// are refused before the file system is asked, and a link inside the folder
// that leads out of it is refused after.
async function resolveRequest(root, requestUrl) {
    let pathname = '';
    try {
        // Only the path: a proxy's absolute form names a host we ignore.
        pathname = new URL(requestUrl, 'http://localhost').pathname;
    } catch (error) {
        return {status: 400, text: 'bad request: the address cannot be read'};
    }
    let decoded = '';
    try {
        decoded = decodeURIComponent(pathname);
    } catch (error) {
        return {status: 400, text: 'bad request: the address is not well encoded'};
    }
    if (decoded.includes('\0')) return {status: 400, text: 'bad request: the address holds a NUL byte'};
    const parts = decoded.split(/[\\/]/);
    if (parts.includes('..')) return {status: 403, text: 'forbidden: outside the served folder'};
    let file = path.resolve(root, '.' + path.sep + parts.join(path.sep));
    if (!inside(root, file)) return {status: 403, text: 'forbidden: outside the served folder'};
    if (decoded.endsWith('/')) file = path.join(file, 'index.html');
    let real = '';
    try {
        real = await fs.promises.realpath(file);
    } catch (error) {
        return {status: 404, text: 'not found'};
    }
    if (!inside(root, real)) return {status: 403, text: 'forbidden: outside the served folder'};
    return {file: real};
}

async function handle(root, request, response) {
    const head = request.method === 'HEAD';
    if (request.method !== 'GET' && !head) {
        response.setHeader('Allow', 'GET, HEAD');
        answer(response, 405, 'method not allowed');
        return;
    }
    const found = await resolveRequest(root, request.url);
    if (!found.file) {
        answer(response, found.status, found.text, head);
        return;
    }
    let body = null;
    let stat = null;
    try {
        stat = await fs.promises.stat(found.file);
        body = await fs.promises.readFile(found.file);
    } catch (error) {
        answer(response, 404, 'not found', head);  // a folder, or gone since
        return;
    }
    // Browsers keep the files but ask each time whether they changed
    // (no-cache); an unchanged file is answered without its body, so the
    // service worker's keeping the page's files costs no second download.
    const type = kTypes[path.extname(found.file).toLowerCase()] || 'application/octet-stream';
    const fileTag = `${stat.size.toString(16)}-${Math.round(stat.mtimeMs).toString(16)}`;
    let encoding = null;
    if (kCompressible.test(type) && body.length >= kCompressFromBytes) {
        for (const each of acceptedEncodings(request)) {
            const copy = compressedCopy(found.file, fileTag, body, each);
            if (copy.length < body.length) {
                encoding = each;
                body = copy;
                break;
            }
        }
    }
    // Each encoding of a file is its own version to a cache: its own tag.
    const tag = `"${fileTag}${encoding ? `-${encoding}` : ''}"`;
    const headers = {
        'Content-Type': type,
        'Cache-Control': kHashedName.test(path.basename(found.file)) ? 'public, max-age=31536000, immutable' : 'no-cache',
        'ETag': tag,
        'Last-Modified': stat.mtime.toUTCString(),
        'X-Content-Type-Options': 'nosniff',
        ...(kCompressible.test(type) ? {'Vary': 'Accept-Encoding'} : {}),
        ...(encoding ? {'Content-Encoding': encoding} : {}),
    };
    const asked = String(request.headers['if-none-match'] || '').split(',').map((each) => each.trim().replace(/^W\//, ''));
    if (asked.includes(tag)) {
        response.writeHead(304, headers).end();
        return;
    }
    response.writeHead(200, {...headers, 'Content-Length': body.length});
    response.end(head ? undefined : body);
}

// Starts serving; gives the listening server, or fails with an error whose
// message is one plain line (the folder is missing, the port is in use).
async function serve(folder, port, host = '127.0.0.1') {
    let root = '';
    try {
        root = await fs.promises.realpath(path.resolve(folder));
    } catch (error) {
        throw new Error(`no folder ${path.resolve(folder)} to serve (build the page first: cmake --build --preset web)`);
    }
    if (!(await fs.promises.stat(root)).isDirectory()) throw new Error(`${root} is not a folder`);
    const server = http.createServer((request, response) => {
        handle(root, request, response).catch(() => {
            if (!response.headersSent) answer(response, 500, 'internal error');
            else response.destroy();
        });
    });
    // A request node cannot even parse: 400, and the connection closed.
    server.on('clientError', (error, socket) => {
        if (socket.writable && !socket.destroyed) {
            socket.end('HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
        } else {
            socket.destroy();
        }
    });
    await new Promise((resolve, reject) => {
        server.once('error', (error) => {
            if (error.code === 'EADDRINUSE') {
                reject(new Error(`port ${port} on ${host} is already in use (choose another with --port)`));
            } else if (error.code === 'EACCES') {
                reject(new Error(`port ${port} on ${host} is not allowed for this user (choose another with --port)`));
            } else {
                reject(new Error(`cannot listen on ${host}:${port}: ${error.message}`));
            }
        });
        server.listen(port, host, resolve);
    });
    return server;
}

// The command line: {folder, port}, or {error} with one line to print.
function parseArguments(args) {
    const kUsage = 'usage: node web/serve.js [FOLDER] [--port PORT]';
    let folder = null;
    let port = kDefaultPort;
    for (let i = 0; i < args.length; ++i) {
        const arg = args[i];
        if (arg === '--help' || arg === '-h') return {help: kUsage};
        if (arg === '--port' || arg.startsWith('--port=')) {
            const value = arg === '--port' ? args[++i] : arg.slice('--port='.length);
            if (value === undefined || !/^\d{1,5}$/.test(value) || Number(value) > 65535) {
                return {error: `--port wants a number from 0 to 65535, not ${value === undefined ? 'nothing' : `"${value}"`}`};
            }
            port = Number(value);
        } else if (arg.startsWith('-')) {
            return {error: `unknown option ${arg} (${kUsage})`};
        } else if (folder === null) {
            folder = arg;
        } else {
            return {error: `one folder only (${kUsage})`};
        }
    }
    return {folder: folder === null ? kDefaultFolder : folder, port};
}

module.exports = {serve, parseArguments};

if (require.main === module) {
    const options = parseArguments(process.argv.slice(2));
    if (options.help) {
        console.log(options.help);
        process.exit(0);
    }
    if (options.error) {
        console.error(`serve.js: ${options.error}`);
        process.exit(2);
    }
    serve(options.folder, options.port).then((server) => {
        const root = path.resolve(options.folder);
        console.log(`serving http://127.0.0.1:${server.address().port}/ from ${root}`);
    }, (error) => {
        console.error(`serve.js: ${error.message}`);
        process.exit(1);
    });
}
