// The game's files kept in the browser, so it starts and plays with no network.
// web/site.py writes the build's version and its files (size and SHA-256 of
// each) into the two lines below. One cache per version: a file goes in only
// after its bytes are checked against this list, a new version fills its own
// cache before it takes over and then drops the old one, and a cache found
// short or holding a file of another build is dropped and filled again, so a
// page never runs on files of two builds.
const VERSION = "@VERSION@";
const FILES = /*@FILES@*/ {};
const CACHE = 'wriggle-' + VERSION;
const SCOPE = new URL(self.registration.scope);
// Fonts of languages with letters of their own: kept once a page has fetched
// them (and carried into a new build's cache), not fetched for everyone.
const lazy = (name) => name.startsWith('fonts/');
const EAGER = Object.keys(FILES).filter((name) => !lazy(name));

// The name a request stands for in FILES ("" is the page), or null for anything else.
function fileOf(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  if (url.origin !== SCOPE.origin || !url.pathname.startsWith(SCOPE.pathname)) return null;
  let name = url.pathname.slice(SCOPE.pathname.length);
  if (name === '') name = 'index.html';
  return Object.prototype.hasOwnProperty.call(FILES, name) ? name : null;
}

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function checked(name, bytes) {
  const want = FILES[name];
  return bytes.byteLength === want.size && hex(await crypto.subtle.digest('SHA-256', bytes)) === want.sha256;
}

function responseOf(name, bytes) {
  return new Response(bytes, { headers: { 'Content-Type': FILES[name].type, 'X-Wriggle-Version': VERSION } });
}

// A file of this build from the network, or null when the server has another build (or none).
async function fetchChecked(name) {
  // The same address the page asked for, so the browser's own copy from the
  // page's first load serves (checked with the server: no-cache).
  const url = SCOPE.pathname + (name === 'index.html' ? '' : name + '?v=' + VERSION);
  const response = await fetch(new Request(url, { cache: 'no-cache' }));
  if (!response.ok) return null;
  const bytes = await response.arrayBuffer();
  return (await checked(name, bytes)) ? bytes : null;
}

// Every file of this build into a new cache; any file that fails to arrive
// or is of another build fails the whole, and the half-filled cache goes.
// A font an older build's cache kept comes along if it is still the same.
async function fill() {
  await caches.delete(CACHE);
  const cache = await caches.open(CACHE);
  try {
    await Promise.all(EAGER.map(async (name) => {
      const bytes = await fetchChecked(name);
      if (!bytes) throw new Error('WRIGGLE CACHE: ' + name + ' is not of build ' + VERSION);
      await cache.put(name, responseOf(name, bytes));
    }));
  } catch (e) {
    await caches.delete(CACHE);
    throw e;
  }
  for (const key of await caches.keys()) {
    if (!key.startsWith('wriggle-') || key === CACHE) continue;
    const old = await caches.open(key);
    for (const name of Object.keys(FILES).filter(lazy)) {
      const hit = await old.match(name);
      const bytes = hit && await hit.arrayBuffer();
      if (bytes && await checked(name, bytes)) await cache.put(name, responseOf(name, bytes));
    }
  }
}

let refilling = null;
function refill() {
  if (!refilling) refilling = fill().catch((e) => console.warn(String(e))).finally(() => { refilling = null; });
  return refilling;
}

// The cache is whole when it holds every file (fonts aside), each of this build and of its size.
async function whole(cache) {
  const keys = await cache.keys();
  if (keys.length < EAGER.length) return false;
  for (const name of EAGER) {
    const hit = await cache.match(name);
    if (!hit || hit.headers.get('X-Wriggle-Version') !== VERSION) return false;
  }
  return true;
}

self.addEventListener('install', (event) => {
  // A new build replaces the old one as soon as its files are all in.
  event.waitUntil(fill().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith('wriggle-') && key !== CACHE) await caches.delete(key);
    await self.clients.claim();
  })());
});

async function serve(name, request) {
  const cache = await caches.open(CACHE);
  if (name === 'index.html' && !(await whole(cache))) {
    // Short or mixed: dropped, filled again behind the page, which meanwhile
    // comes from the network as one build.
    await caches.delete(CACHE);
    refill();
    return fetch(request);
  }
  const hit = await cache.match(name);
  if (hit && hit.headers.get('X-Wriggle-Version') === VERSION) {
    const bytes = await hit.arrayBuffer();
    if (bytes.byteLength === FILES[name].size) return responseOf(name, bytes);
  }
  // Not in the cache (a font asked for the first time, or lost since the page
  // started): fetched, and kept only if of this build.
  const bytes = await fetchChecked(name).catch(() => null);
  if (bytes) {
    await cache.put(name, responseOf(name, bytes.slice(0)));
    return responseOf(name, bytes);
  }
  // The server has moved on to another build: this page must not mix it in.
  // The page is told, and the new build's worker is fetched.
  self.registration.update().catch(() => {});
  return new Response('another build of the game is on the server', {
    status: 503, headers: { 'Content-Type': 'text/plain', 'X-Wriggle-Stale': VERSION },
  });
}

self.addEventListener('fetch', (event) => {
  const name = fileOf(event.request);
  if (!name) return;  // not a file of the game: the browser's own way
  // The page names the build it is of; a page of another build passes through.
  const asked = new URL(event.request.url).searchParams.get('v');
  if (asked && asked !== VERSION) return;
  event.respondWith(serve(name, event.request));
});
