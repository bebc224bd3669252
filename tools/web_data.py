#!/usr/bin/env python3
"""Copies data/ for the web build's data file with every JSON file written without layout
(the same values and key order; the desktop build checks the authored files themselves).

    tools/web_data.py <data folder> <out folder>
"""
import json
import os
import shutil
import sys


class _Pairs(dict):
    """An object as its pairs: a key given twice stays so, for the game to report."""

    def __init__(self, pairs):
        super().__init__(pairs)
        self.pairs = pairs


def dump(value):
    if isinstance(value, _Pairs):
        return "{" + ",".join(json.dumps(k, ensure_ascii=False) + ":" + dump(v)
                              for k, v in value.pairs) + "}"
    if isinstance(value, list):
        return "[" + ",".join(dump(v) for v in value) + "]"
    return json.dumps(value, ensure_ascii=False)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    src, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    for folder, _, files in os.walk(src):
        target = os.path.join(out, os.path.relpath(folder, src))
        os.makedirs(target, exist_ok=True)
        for name in files:
            path = os.path.join(folder, name)
            if not name.endswith(".json"):
                shutil.copy2(path, os.path.join(target, name))
                continue
            text = open(path, encoding="utf-8").read()
            try:
                value = json.loads(text, object_pairs_hook=_Pairs)
            except ValueError:
                # Not JSON: copied as it is, for the game to report as it would anyway.
                shutil.copy2(path, os.path.join(target, name))
                continue
            with open(os.path.join(target, name), "w", encoding="utf-8") as f:
                f.write(dump(value))


if __name__ == "__main__":
    main()
