// Keeps the game's files so that a page loaded once starts again without a connection. Online,
// every file comes from the network as usual (so a new build is taken as soon as it is served)
// and the copy kept is refreshed; offline, the copy kept is served.
'use strict';

const KEPT = 'beantobar-files';
const FILES = ['./', 'index.html', 'index.js', 'index.wasm', 'index.data',
               'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(KEPT).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
    return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          // The page's address may carry a query (?autopilot): its copy is the page's.
          const key = request.mode === 'navigate' ? './' : request;
          caches.open(KEPT).then((cache) => cache.put(key, copy));
        }
        return response;
      })
      .catch(() =>
        caches.open(KEPT).then((cache) =>
          cache.match(request, { ignoreSearch: request.mode === 'navigate' })
            .then((kept) => kept || (request.mode === 'navigate' ? cache.match('./') : undefined))
            .then((kept) => kept || Response.error()))));
});
