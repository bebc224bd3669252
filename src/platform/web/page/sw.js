// The page's offline copy (tools/web_offline.py fills in the build and its files): every file of
// one build kept under that build's name, so a visit without network starts and plays.
//  - Installing fetches the build's files (from the browser's cache where the page has just
//    fetched them), checks each against the digest the build gave it, and keeps them only if
//    all of them match: a server that has moved on to another build mid-way is never mixed in.
//  - The page is asked of the network first, so a new build is what the next visit with
//    network gets (its files carry the build in their address); without network, or when the
//    network takes too long, the kept page of this build answers, and its files with it.
//  - Activating drops the copies of other builds.
"use strict";
const BUILD = "__BUILD__";
const FILES = __FILES__;  // [{ url, sha256 }], index.html first
const CACHE = "openhouse-" + BUILD;
const kNetworkWaitMs = 4000;  // a page request slower than this is answered from the copy

async function digest(response) {
  const bytes = await response.clone().arrayBuffer();
  const hash = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(hash, b => b.toString(16).padStart(2, "0")).join("");
}

// One file of this build: from the browser's cache if it holds this very file, else afresh.
async function fetchChecked(file) {
  for (const mode of ["force-cache", "reload"]) {
    const response = await fetch(new Request(file.url, { cache: mode }));
    if (response.ok && await digest(response) === file.sha256) return response;
  }
  throw new Error(file.url + " is not the file of build " + BUILD);
}

self.addEventListener("install", event => {
  event.waitUntil((async () => {
    const checked = await Promise.all(FILES.map(fetchChecked));
    const cache = await caches.open(CACHE);
    await Promise.all(FILES.map((file, i) => cache.put(file.url, checked[i])));
    // Its files name their build, so the pages of an older one still open never ask it for
    // theirs: it may take over at once.
    await self.skipWaiting();
  })());
});

// The page asks which build this worker keeps ("build?" with a port for the answer).
self.addEventListener("message", event => {
  if (event.data === "build?" && event.ports[0]) event.ports[0].postMessage(BUILD);
});

self.addEventListener("activate", event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith("openhouse-") && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

async function fromCopy(request) {
  const cache = await caches.open(CACHE);
  return cache.match(request);
}

async function page(request) {
  // null when there is no network: the copy answers.
  const network = fetch(request, { cache: "no-cache" }).catch(() => null);
  const late = new Promise(resolve => setTimeout(resolve, kNetworkWaitMs, null));
  const answer = await Promise.race([network, late]);
  if (answer) return answer;
  const kept = await (await caches.open(CACHE)).match("index.html");
  return kept || (await network) || Response.error();
}

self.addEventListener("fetch", event => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    event.respondWith(page(request));
    return;
  }
  event.respondWith(fromCopy(request).then(kept => kept || fetch(request)));
});
