// web/serve.js, the static server the README tells people to run: it serves
// its folder and nothing else, answers every request (a bad one with 400),
// and says in one line why it cannot start. Loopback only; each request and
// each run of the server is bounded in time.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {after, before, test} = require('node:test');

const kServeJs = path.join(__dirname, '..', 'serve.js');
const {serve, parseArguments} = require(kServeJs);

const kTimeoutMs = 5000;

// A scratch tree: the served folder "web", and beside it a folder whose
// name starts with the same letters and a file outside, which must never
// be served.
let scratch = '';
let root = '';
let server = null;
let port = 0;

before(async () => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'pobo-serve-'));
    root = path.join(scratch, 'web');
    fs.mkdirSync(path.join(root, 'sub'), {recursive: true});
    fs.mkdirSync(path.join(scratch, 'web-other'));
    fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html>index');
    fs.writeFileSync(path.join(root, 'sub', 'index.html'), 'sub index');
    fs.writeFileSync(path.join(root, 'a b.txt'), 'spaced');
    for (const name of ['pobo-klimpa.wasm', 'pobo-klimpa.js', 'service-worker.js', 'manifest.webmanifest',
                        'pobo-klimpa.svg', 'icon.png', 'data.bin']) {
        fs.writeFileSync(path.join(root, name), name);
    }
    fs.writeFileSync(path.join(scratch, 'webleak.txt'), 'secret beside the folder');
    fs.writeFileSync(path.join(scratch, 'web-other', 'leak.txt'), 'secret in a sibling folder');
    fs.symlinkSync(path.join(scratch, 'webleak.txt'), path.join(root, 'link-out.txt'));
    server = await serve(root, 0);
    port = server.address().port;
});

after(() => {
    if (server) server.close();
    if (scratch) fs.rmSync(scratch, {recursive: true, force: true});
});

// One request with the path sent exactly as written (no normalising by a
// client library): {status, type, length, tag, body} and, for a closer
// look, {headers, bytes}.
function rawRequest(requestPath, method = 'GET', headers = {}) {
    return new Promise((resolve, reject) => {
        const request = http.request({host: '127.0.0.1', port, method, path: requestPath, headers, timeout: kTimeoutMs},
            (response) => {
                const chunks = [];
                response.on('data', (chunk) => chunks.push(chunk));
                response.on('end', () => resolve({status: response.statusCode, type: response.headers['content-type'],
                                                   length: response.headers['content-length'],
                                                   tag: response.headers.etag,
                                                   body: Buffer.concat(chunks).toString(),
                                                   headers: response.headers, bytes: Buffer.concat(chunks)}));
            });
        request.on('timeout', () => request.destroy(new Error(`no answer to ${requestPath} in ${kTimeoutMs} ms`)));
        request.on('error', reject);
        request.end();
    });
}

// Bytes written straight to the socket, for requests no client would send:
// the first line of the answer.
function socketRequest(text) {
    return new Promise((resolve, reject) => {
        const socket = net.connect(port, '127.0.0.1');
        let answer = '';
        socket.setTimeout(kTimeoutMs, () => socket.destroy(new Error('no answer in time')));
        socket.on('data', (chunk) => { answer += chunk; });
        socket.on('end', () => resolve(answer.split('\r\n')[0]));
        socket.on('close', () => resolve(answer.split('\r\n')[0]));
        socket.on('error', reject);
        socket.end(text);
    });
}

test('serves the files of its folder with their types', async () => {
    const table = [
        ['/', 200, 'text/html; charset=utf-8', '<!doctype html>index'],
        ['/index.html', 200, 'text/html; charset=utf-8', '<!doctype html>index'],
        ['/index.html?time=0&log', 200, 'text/html; charset=utf-8', '<!doctype html>index'],
        ['/sub/', 200, 'text/html; charset=utf-8', 'sub index'],
        ['/a%20b.txt', 200, 'text/plain; charset=utf-8', 'spaced'],
        ['/pobo-klimpa.wasm', 200, 'application/wasm', 'pobo-klimpa.wasm'],
        ['/pobo-klimpa.js', 200, 'text/javascript; charset=utf-8', 'pobo-klimpa.js'],
        ['/service-worker.js', 200, 'text/javascript; charset=utf-8', 'service-worker.js'],
        ['/manifest.webmanifest', 200, 'application/manifest+json', 'manifest.webmanifest'],
        ['/pobo-klimpa.svg', 200, 'image/svg+xml', 'pobo-klimpa.svg'],
        ['/icon.png', 200, 'image/png', 'icon.png'],
        ['/data.bin', 200, 'application/octet-stream', 'data.bin'],
    ];
    for (const [requestPath, status, type, body] of table) {
        const got = await rawRequest(requestPath);
        assert.deepEqual([got.status, got.type, got.body], [status, type, body], requestPath);
    }
    // Kept by the browser, asked again: unchanged, no body.
    const tag = (await rawRequest('/pobo-klimpa.wasm')).tag;
    const again = await rawRequest('/pobo-klimpa.wasm', 'GET', {'If-None-Match': tag});
    assert.deepEqual([again.status, again.type, again.length, again.tag, again.body],
                     [304, 'application/wasm', undefined, tag, '']);
    const head = await rawRequest('/pobo-klimpa.wasm', 'HEAD');
    assert.deepEqual([head.status, head.type, head.length, head.body],
                     [200, 'application/wasm', String('pobo-klimpa.wasm'.length), '']);
});

test('sends files compressed where the browser takes it and it saves bytes, each tagged apart', async () => {
    const text = 'the toy keeps a child busy; '.repeat(400);
    const wasm = Buffer.alloc(20000, 7);
    fs.writeFileSync(path.join(root, 'big.js'), text);
    fs.writeFileSync(path.join(root, 'big.abcdef012345.wasm'), wasm);
    fs.writeFileSync(path.join(root, 'big.png'), text);
    const unpack = {gzip: zlib.gunzipSync, br: zlib.brotliDecompressSync};
    // [path, Accept-Encoding, the encoding sent (null: none), Vary sent]
    const table = [
        ['/big.js', 'gzip, deflate', 'gzip', true],
        ['/big.js', 'gzip, deflate, br', 'br', true],
        ['/big.js', 'br;q=0, gzip', 'gzip', true],
        ['/big.js', 'gzip;q=0', null, true],
        ['/big.js', '', null, true],
        ['/big.js', 'identity', null, true],
        ['/big.abcdef012345.wasm', 'gzip', 'gzip', true],
        ['/index.html', 'gzip, br', null, true],  // too small to gain
        ['/big.png', 'gzip, br', null, false],    // already compressed as a type
    ];
    const tags = new Map();
    for (const [requestPath, accepted, encoding, vary] of table) {
        const where = `${requestPath} with "${accepted}"`;
        const got = await rawRequest(requestPath, 'GET', accepted ? {'Accept-Encoding': accepted} : {});
        assert.equal(got.status, 200, where);
        assert.equal(got.headers['content-encoding'], encoding || undefined, where);
        assert.equal(got.headers.vary, vary ? 'Accept-Encoding' : undefined, where);
        assert.equal(Number(got.length), got.bytes.length, where);
        const original = fs.readFileSync(path.join(root, requestPath.slice(1)));
        assert.ok((encoding ? unpack[encoding](got.bytes) : got.bytes).equals(original), where);
        if (encoding) assert.ok(got.bytes.length < original.length / 4, where);
        // The same file in another encoding is another version to a cache.
        const seen = tags.get(`${requestPath} ${got.tag}`);
        assert.ok(seen === undefined || seen === encoding, `${where}: tag ${got.tag} reused`);
        tags.set(`${requestPath} ${got.tag}`, encoding);
        const again = await rawRequest(requestPath, 'GET', {'Accept-Encoding': accepted, 'If-None-Match': got.tag});
        assert.deepEqual([again.status, again.bytes.length, again.headers['content-encoding']],
                         [304, 0, encoding || undefined], `${where}, asked again`);
        const head = await rawRequest(requestPath, 'HEAD', {'Accept-Encoding': accepted});
        assert.deepEqual([head.status, head.length, head.bytes.length], [200, got.length, 0], `${where}, HEAD`);
    }
    // A file named with its content's hash never changes: browsers keep it;
    // the others are asked about each time.
    assert.match((await rawRequest('/big.abcdef012345.wasm')).headers['cache-control'], /immutable/);
    assert.equal((await rawRequest('/big.js')).headers['cache-control'], 'no-cache');
    // A changed file is compressed anew, not sent from the old copy.
    const changed = 'changed, and long enough to be worth compressing. '.repeat(40);
    fs.writeFileSync(path.join(root, 'big.js'), changed);
    fs.utimesSync(path.join(root, 'big.js'), new Date(), new Date(Date.now() + 5000));
    const fresh = await rawRequest('/big.js', 'GET', {'Accept-Encoding': 'gzip'});
    assert.equal(zlib.gunzipSync(fresh.bytes).toString(), changed);
});

test('never serves a file from outside its folder, and answers every bad request', async () => {
    const table = [
        // A sibling whose name starts with the folder's (a check without
        // the separator let these through), by every encoding of "..".
        ['/..%2fwebleak.txt', 403],
        ['/..%2Fweb-other%2Fleak.txt', 403],
        ['/%2e%2e%2fwebleak.txt', 403],
        ['/..%5cwebleak.txt', 403],
        ['/sub/..%2f..%2fwebleak.txt', 403],
        // Dot segments, plain or encoded, are taken off by URL parsing at
        // the folder's top: what is left names no file inside it.
        ['/../webleak.txt', 404],
        ['/%2e%2e/webleak.txt', 404],
        ['/../web-other/leak.txt', 404],
        ['//../webleak.txt', 404],
        // A link inside the folder that leads out of it.
        ['/link-out.txt', 403],
        // Addresses that cannot be decoded, or name no file.
        ['/%', 400],
        ['/%E0%A4%A', 400],
        ['/%ZZ', 400],
        ['/index.html%00.txt', 400],
        ['/missing.txt', 404],
        ['/sub', 404],
        [`/${'a'.repeat(5000)}`, 404],
    ];
    for (const [requestPath, status] of table) {
        const got = await rawRequest(requestPath);
        assert.equal(got.status, status, requestPath);
        assert.doesNotMatch(got.body, /secret/, requestPath);
    }
    for (const method of ['POST', 'PUT', 'DELETE']) {
        assert.equal((await rawRequest('/index.html', method)).status, 405, method);
    }
    // Requests node's parser refuses, and an absolute-form address naming
    // another host: the path alone counts.
    assert.match(await socketRequest('GARBAGE\r\n\r\n'), /^HTTP\/1\.1 400/);
    assert.match(await socketRequest('GET / HTTP/1.1\r\nHost: x\r\nContent-Length: nope\r\n\r\n'), /^HTTP\/1\.1 400/);
    assert.match(await socketRequest('GET http://elsewhere/..%2fwebleak.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n'),
                 /^HTTP\/1\.1 403/);
    // And the server is still there.
    assert.equal((await rawRequest('/index.html')).status, 200);
});

// Runs serve.js as the README does: {status, stdout, stderr}, killed after
// a while when it keeps serving.
function runServeJs(args, {cwd = os.tmpdir(), untilServing = false} = {}) {
    return new Promise((resolve) => {
        const child = childProcess.spawn(process.execPath, [kServeJs, ...args], {cwd});
        let stdout = '';
        let stderr = '';
        const timer = setTimeout(() => child.kill(), kTimeoutMs);
        child.stdout.on('data', (chunk) => {
            stdout += chunk;
            if (untilServing && /serving /.test(stdout)) child.kill();
        });
        child.stderr.on('data', (chunk) => { stderr += chunk; });
        child.on('close', (status) => {
            clearTimeout(timer);
            resolve({status, stdout, stderr});
        });
    });
}

test('a port in use, a missing folder or a bad option: one line, and no server', async () => {
    const busy = await runServeJs([root, '--port', String(port)]);
    assert.equal(busy.status, 1);
    assert.equal(busy.stderr, `serve.js: port ${port} on 127.0.0.1 is already in use (choose another with --port)\n`);

    const missing = await runServeJs([path.join(scratch, 'no-such-folder'), '--port', '0']);
    assert.equal(missing.status, 1);
    assert.match(missing.stderr, /^serve\.js: no folder .*no-such-folder to serve .*\n$/);

    const table = [
        [['--port', 'http'], /^serve\.js: --port wants a number from 0 to 65535, not "http"\n$/],
        [['--port', '70000'], /^serve\.js: --port wants a number from 0 to 65535, not "70000"\n$/],
        [['--port'], /^serve\.js: --port wants a number from 0 to 65535, not nothing\n$/],
        [['--colour'], /^serve\.js: unknown option --colour /],
        [[root, root], /^serve\.js: one folder only /],
    ];
    for (const [args, message] of table) {
        const run = await runServeJs(args);
        assert.equal(run.status, 2, args.join(' '));
        assert.match(run.stderr, message, args.join(' '));
        assert.equal(run.stderr.split('\n').length, 2, 'one line');
    }
});

test('the folder is found from the script, whatever folder it is run from', async () => {
    assert.deepEqual(parseArguments([]), {folder: path.join(__dirname, '..', '..', 'build-web', 'web'), port: 8080});
    assert.deepEqual(parseArguments(['--port', '0', 'some/folder']), {folder: 'some/folder', port: 0});
    assert.deepEqual(parseArguments(['--port=9000']).port, 9000);
    const run = await runServeJs([root, '--port', '0'], {cwd: os.tmpdir(), untilServing: true});
    assert.match(run.stdout, new RegExp(`^serving http://127\\.0\\.0\\.1:\\d+/ from ${root.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\n`));
});
