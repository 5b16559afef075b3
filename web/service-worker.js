// Keeps the page's files, so that the toy, once opened, starts without the
// network. The build (web/stage.js) writes below its version and the list
// of every file the page loads; each file but the page carries a hash of
// its content in its name, so one name is always the same bytes.
//
// One build at a time: the page is asked from the network first (a new
// build is played at the next visit) and taken from the cache only when the
// network does not answer; the files it names come from the cache that
// holds them, else from the network. An old page thus finds its own files
// and a new page its own: never a mix. A new build is a new worker, which
// keeps its whole set before it takes over and then drops the old one.
'use strict';

const kVersion = '@POBO_WEB_VERSION@';
const kCachePrefix = 'pobo-klimpa-';
const kCache = `${kCachePrefix}${kVersion}`;
const kFiles = '@POBO_WEB_FILES@';
// How long the page waits for the network before it starts from the cache
// (a network that is there but does not answer). TODO: a guess.
const kPageWaitMs = 3000;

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
        .then((names) => Promise.all(names.filter((name) => name.startsWith(kCachePrefix) && name !== kCache)
                                          .map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

// The page: from the network, else (no answer, or none soon enough) the
// kept one, whatever the address's parameters.
function pageFromNetworkFirst(request) {
    const kept = () => caches.open(kCache).then((cache) => cache.match('./'));
    const network = fetch(request);
    const late = new Promise((resolve) => setTimeout(resolve, kPageWaitMs)).then(kept);
    return Promise.race([network.catch(kept), late])
        .then((response) => response || network);
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET') return;
    if (request.mode === 'navigate') {
        event.respondWith(pageFromNetworkFirst(request));
        return;
    }
    event.respondWith(caches.match(request, {ignoreSearch: true}).then((cached) => cached || fetch(request)));
});
