#!/usr/bin/env python3
"""Names the web build after its content and writes its service worker, after every link.

    tools/web_offline.py <build folder> <service worker template>

The build's name is a digest of every file the page needs (the page, the code, both data files,
the manifest and the icons). The page's own references to its code and data carry it
(index.js?v=NAME, ...), so a page of one build only ever asks for that build's files, and
window.openHouseBuild tells the page's script the name and the files' sizes. sw.js keeps those
files for offline visits, each checked against its SHA-256. Running it again on a build it has
already named names it afresh (after a file was changed, say).
"""
import hashlib
import json
import os
import re
import sys

PAGE = "index.html"
# Fetched by the page with the build's name in the address: what must never mix.
VERSIONED = ["index.js", "index.wasm", "index.data", "index.late.data"]
# Fetched by the browser from fixed addresses (the home-screen install).
FIXED = ["manifest.webmanifest", "icon-192.png", "icon-512.png"]
BUILD_LINE = re.compile(r'<script id="openhouse-build">.*?</script>\n', re.S)


def fail(why):
    sys.exit("web_offline: " + why)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    folder, template = sys.argv[1:]
    path = os.path.join(folder, PAGE)
    page = open(path, encoding="utf-8").read()
    # What an earlier run added comes off first: the name follows the content alone.
    page = BUILD_LINE.sub("", page)
    page = re.sub(r'((?:src|href)="(?:%s))\?v=[0-9a-f]+"' % "|".join(map(re.escape, VERSIONED)),
                  r'\1"', page)

    contents = {}
    for name in VERSIONED + FIXED:
        try:
            contents[name] = open(os.path.join(folder, name), "rb").read()
        except OSError as e:
            fail("%s is missing (%s)" % (name, e.strerror))
    digests = {name: sha256(data) for name, data in contents.items()}
    summary = "".join("%s %s\n" % (n, digests[n]) for n in sorted(digests))
    summary += "%s %s\n" % (PAGE, sha256(page.encode("utf-8")))
    build = sha256(summary.encode("utf-8"))[:16]

    for name in VERSIONED:
        for attribute in ("src", "href"):
            page = page.replace('%s="%s"' % (attribute, name),
                                '%s="%s?v=%s"' % (attribute, name, build))
    if 'src="index.js?v=%s"' % build not in page:
        fail("the page does not load index.js")
    sizes = {name: len(contents[name]) for name in VERSIONED}
    line = ('<script id="openhouse-build">window.openHouseBuild = %s;</script>\n' %
            json.dumps({"name": build, "sizes": sizes}, sort_keys=True))
    if "<head>\n" not in page:
        fail("the page has no <head>")
    page = page.replace("<head>\n", "<head>\n" + line, 1)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(path + ".tmp", path)

    files = [{"url": PAGE, "sha256": sha256(page.encode("utf-8"))}]
    files += [{"url": "%s?v=%s" % (n, build), "sha256": digests[n]} for n in VERSIONED]
    files += [{"url": n, "sha256": digests[n]} for n in FIXED]
    worker = open(template, encoding="utf-8").read()
    if worker.count('"__BUILD__"') != 1 or worker.count("__FILES__") != 1:
        fail("the service worker template has no __BUILD__ or __FILES__")
    worker = worker.replace('"__BUILD__"', json.dumps(build))
    worker = worker.replace("__FILES__", json.dumps(files, indent=1))
    with open(os.path.join(folder, "sw.js.tmp"), "w", encoding="utf-8") as f:
        f.write(worker)
    os.replace(os.path.join(folder, "sw.js.tmp"), os.path.join(folder, "sw.js"))


if __name__ == "__main__":
    main()
