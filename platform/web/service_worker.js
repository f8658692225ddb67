// Strokewise offline: keeps every file of one build in a cache of that build's own, so a second
// visit starts without the network. The build writes BUILD and FILES (each file's address and
// the SHA-256 of its bytes) in; a new build is a new worker with a new cache. A file that does not
// match its hash (the host already serves another build) fails the install, so the worker in use
// and its cache stay whole, and a cache never holds the files of two builds.
const BUILD = '@BUILD@';
const FILES = /*files*/[]/*end*/;
const PREFIX = 'strokewise-';
const CACHE = PREFIX + BUILD;

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
const digest = async (response) => hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));

// A file of the right bytes already kept by an earlier build (the music, the icons) is copied
// rather than downloaded again.
async function keptCopy(file) {
  for (const name of await caches.keys()) {
    if (!name.startsWith(PREFIX) || name === CACHE) continue;
    const kept = await (await caches.open(name)).match(file.url);
    if (kept && (await digest(kept)) === file.sha256) return kept;
  }
  return null;
}

async function fill() {
  const cache = await caches.open(CACHE);
  for (const file of FILES) {
    if (await cache.match(file.url)) continue;
    let response = await keptCopy(file);
    if (!response) {
      response = await fetch(file.url, { cache: 'no-cache' });
      if (!response.ok) throw new Error(`${file.url}: HTTP status ${response.status}`);
      if ((await digest(response)) !== file.sha256) {
        throw new Error(`${file.url} is not the file of build ${BUILD}`);
      }
    }
    await cache.put(file.url, response);
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(fill().catch(async (error) => {
    await caches.delete(CACHE);
    throw error;
  }));
});

// A new build waits while a page of the older one is open (the browser's own rule, so a running
// page never changes builds under its feet) and takes over at the next start; the caches of
// older builds go then.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
  })());
});

const scope = new URL(self.registration.scope);
const listed = new Set(FILES.map((file) => file.url));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  // The page itself, whatever its address asks for (?level=12).
  if (request.mode === 'navigate' && (name === '' || name === 'strokewise.html')) name = 'strokewise.html';
  else if (url.search) return;
  if (!listed.has(name)) return;
  event.respondWith((async () => {
    const kept = await (await caches.open(CACHE)).match(name);
    return kept || fetch(request);
  })());
});
