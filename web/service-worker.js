// Keeps the page's files, so that the toy, once opened, starts without the
// network. The build writes its version below: a hash of the page's files,
// so a new build is a new service worker whose cache replaces the old one.
'use strict';

const kVersion = '@POBO_WEB_VERSION@';
const kCache = `pobo-klimpa-${kVersion}`;
const kFiles = ['./', 'index.html', 'pobo-klimpa.js', 'pobo-klimpa.wasm', 'manifest.webmanifest', 'pobo-klimpa.svg'];

self.addEventListener('install', (event) => {
    // One build's files, all together, or the install fails and the old
    // cache stays in use. Each is checked with the server (no-cache): the
    // page has just downloaded them, and a server that tells unchanged
    // files (ETag) sends none of them again.
    event.waitUntil(caches.open(kCache)
        .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, {cache: 'no-cache'}))))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((name) => name.startsWith('pobo-klimpa-') && name !== kCache)
                                          .map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

// The page's files come from the cache (the address's parameters aside);
// anything else from the network.
self.addEventListener('fetch', (event) => {
    if (event.request.method !== 'GET') return;
    event.respondWith(caches.open(kCache)
        .then((cache) => cache.match(event.request, {ignoreSearch: true}))
        .then((cached) => cached || fetch(event.request)));
});
