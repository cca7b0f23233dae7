// The page's service worker: the page, its code, its packed files and its icons are kept in a
// cache of this build, so that the game starts without a connection. Songs are not kept here:
// the game keeps every song it downloads in its own storage, checked, and plays it from there.
// A new build is a new version of this file (written in at build time): the browser installs
// it beside the old one, it takes over at once, and the old build's cache is removed.
const VERSION = "@BUILD_VERSION@";
const CACHE = "tapline-page-" + VERSION;
const FILES = ["./", "tapline.js", "tapline.wasm", "assets.data", "assets.data.js", "phone.js",
               "manifest.webmanifest", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("tapline-page-") && k !== CACHE)
                                    .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== location.origin) return;
  const scope = new URL(self.registration.scope);
  const name = url.pathname.slice(scope.pathname.length);
  const page = request.mode === "navigate" || name === "" || name === "index.html";
  if (!page && !FILES.includes(name)) return; // the bucket's songs and anything else: the network
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const kept = await cache.match(page ? "./" : request, { ignoreSearch: true });
    return kept || fetch(request);
  }));
});
