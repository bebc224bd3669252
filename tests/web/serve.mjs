// A static file server for the web build, on 127.0.0.1 and a free port (tests, benchmarks).
//   const server = await serve("build-web");  ...  server.url  ...  server.close();
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, resolve } from "node:path";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

export function serve(folder) {
  const root = resolve(folder);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    let size = -1;
    try { if (file.startsWith(root)) size = statSync(file).isFile() ? statSync(file).size : -1; } catch {}
    if (size < 0) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream",
                         "Content-Length": size, "Cache-Control": "no-store" });
    createReadStream(file).pipe(res);
  });
  return new Promise(done => server.listen(0, "127.0.0.1", () => done({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise(closed => server.close(closed)),
  })));
}
