#!/usr/bin/env python3
"""Splits the staged web data into what the first frame needs and the rest, which the page
downloads beside the wasm while the loading screen shows.

    tools/web_late_data.py <staged data folder> <late pack out>

Stays in the folder (packed into index.data): scenes/build.json, the first scene of the build
list and every file it refers to, the fonts and the animator controllers (read before any
asset). Everything else moves into the late pack: the files one after another, in the order
of the list written to <folder>/late_files.json:
    {"size": bytes, "crc32": n, "files": [["sounds/x.ogg", bytes], ...]}
The page checks the pack's size and CRC-32 against that list before writing a single file.
Prints what each part holds, raw and gzip.
"""
import gzip
import io
import json
import os
import sys
import tarfile
import zlib

ALWAYS_EARLY = ("fonts/", "animations/")
LIST_NAME = "late_files.json"


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)
    elif isinstance(value, dict):
        for v in value.values():
            yield from strings(v)


def all_files(root):
    out = []
    for folder, _, names in os.walk(root):
        for name in names:
            out.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(out)


def early_files(root, files):
    """The first scene and, through every string that names a data file, what it uses."""
    present = set(files)
    build = json.load(open(os.path.join(root, "scenes/build.json"), encoding="utf-8"))
    first = "scenes/%s.json" % build["scenes"][0]
    keep = {"scenes/build.json"}
    todo = [first]
    while todo:
        path = todo.pop()
        if path in keep or path not in present:
            continue
        keep.add(path)
        if not path.endswith(".json"):
            continue
        try:
            value = json.load(open(os.path.join(root, path), encoding="utf-8"))
        except ValueError:
            continue  # the game reports it when it reads it
        for s in strings(value):
            s = s.split("#")[0]
            todo.extend(c for c in (s, s + ".json") if c in present)
    keep.update(f for f in files if f.startswith(ALWAYS_EARLY))
    return keep


def gzip_size(root, names):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w") as tar:
        for name in names:
            tar.add(os.path.join(root, name), arcname=name)
    return len(gzip.compress(raw.getvalue(), 9))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, out = sys.argv[1], sys.argv[2]
    files = all_files(root)
    if LIST_NAME in files:
        sys.exit("web_late_data.py: %s is staged already; stage the folder afresh" % LIST_NAME)
    early = early_files(root, files)
    late = [f for f in files if f not in early]
    for name in late:
        if name.startswith("/") or ".." in name.split("/"):
            sys.exit("web_late_data.py: unsafe file name %r" % name)

    early_gz, late_gz = gzip_size(root, sorted(early)), gzip_size(root, late)
    pack = bytearray()
    listed = []
    for name in late:
        data = open(os.path.join(root, name), "rb").read()
        pack += data
        listed.append([name, len(data)])
    with open(out, "wb") as f:
        f.write(pack)
    with open(os.path.join(root, LIST_NAME), "w", encoding="utf-8") as f:
        json.dump({"size": len(pack), "crc32": zlib.crc32(pack), "files": listed}, f,
                  separators=(",", ":"))
    for name in late:
        os.remove(os.path.join(root, name))
    for folder, dirs, names in sorted(os.walk(root), reverse=True):
        if folder != root and not os.listdir(folder):
            os.rmdir(folder)

    early_raw = sum(os.path.getsize(os.path.join(root, n)) for n in early)
    print("web data: first frame %d files, %d KB (%d KB gzip); late %d files, %d KB (%d KB gzip)"
          % (len(early), early_raw // 1024, early_gz // 1024, len(late), len(pack) // 1024,
             late_gz // 1024))


if __name__ == "__main__":
    main()
