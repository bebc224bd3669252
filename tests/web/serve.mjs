// A static file server for the web build, on 127.0.0.1 and a free port (tests, benchmarks).
//   const server = await serve("build-web");  ...  server.url  ...  server.close();
//   await serve("build-web", { gzip: true });   // compressed, as a web host would send it
//   server.useFolder("other-build");            // the same address serves another build
import { readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, resolve } from "node:path";
import { gzipSync } from "node:zlib";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

export function serve(folder, { gzip = false } = {}) {
  let root = resolve(folder);
  const packed = new Map();  // file -> gzip bytes, made once
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    let found = false;
    try { found = file.startsWith(root) && statSync(file).isFile(); } catch {}
    if (!found) { res.writeHead(404); res.end(); return; }
    let body = readFileSync(file);
    const headers = { "Content-Type": types[extname(file)] || "application/octet-stream",
                      "Cache-Control": "no-store" };
    if (gzip && /\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
      if (!packed.has(file)) packed.set(file, gzipSync(body, { level: 9 }));
      body = packed.get(file);
      headers["Content-Encoding"] = "gzip";
    }
    headers["Content-Length"] = body.length;
    res.writeHead(200, headers);
    res.end(body);
  });
  return new Promise(done => server.listen(0, "127.0.0.1", () => done({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise(closed => { server.closeAllConnections?.(); server.close(closed); }),
    useFolder: other => { root = resolve(other); packed.clear(); },
  })));
}
