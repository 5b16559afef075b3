#!/usr/bin/env node
// Serves a folder (the web build: build-web/web) on 127.0.0.1, for playing
// locally and for the page's tests. No dependencies: node's own http.
//
//   node web/serve.js [FOLDER] [PORT]      (defaults: build-web/web, 8080)
//
// Port 0 picks a free port; the line "serving http://127.0.0.1:PORT/" on
// standard output says which.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',  // WebAssembly.compileStreaming insists on it
    '.json': 'application/json',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
};

function serve(folder, port, host = '127.0.0.1') {
    const root = path.resolve(folder);
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://localhost');
        let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
        if (!file.startsWith(root)) {
            response.writeHead(403).end();
            return;
        }
        if (url.pathname.endsWith('/')) file = path.join(file, 'index.html');
        fs.readFile(file, (error, body) => {
            if (error) {
                response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
                return;
            }
            response.writeHead(200, {
                'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                'Cache-Control': 'no-cache',
            });
            response.end(body);
        });
    });
    return new Promise((resolve) => server.listen(port, host, () => resolve(server)));
}

module.exports = {serve};

if (require.main === module) {
    const folder = process.argv[2] || 'build-web/web';
    const port = Number(process.argv[3] || 8080);
    serve(folder, port).then((server) => {
        console.log(`serving http://127.0.0.1:${server.address().port}/ from ${path.resolve(folder)}`);
    });
}
