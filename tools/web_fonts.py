#!/usr/bin/env python3
"""Cuts the game's two fonts down to the glyphs it draws, for the web build's data file.

    tools/web_fonts.py <repo> <out folder>

Text: printable ASCII, the no-break space and the ellipsis, and every other character that
data/ or src/ hold, as far as the UI bakes it (kTextCodepointRanges in
src/platform/ui/text_metrics.h);
a character the files do not have is never drawn. Icons: every icon of the icon table,
src/platform/ui/icons.json, which is all the code and the data can name (the build makes the
table the Icon enum, and the data loader takes no other icon); a table icon the cut font does
not hold stops the build. Needs Debian's python3-fonttools; run it with /usr/bin/python3.
"""
import glob
import json
import os
import re
import sys

from fontTools import subset, ttLib

TEXT_FONT = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"
ICON_FONT = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"


def text_codepoints(repo):
    src = open(os.path.join(repo, "src/platform/ui/text_metrics.h"), encoding="utf-8").read()
    block = re.search(r"kTextCodepointRanges\[\]\s*=\s*\{(.*?)\};", src, re.S)
    if not block:
        sys.exit("web_fonts: kTextCodepointRanges not found in text_metrics.h")
    body = re.sub(r"//[^\n]*", "", block.group(1))
    numbers = [int(n, 16) for n in re.findall(r"0x([0-9A-Fa-f]+)", body)]
    baked = set()
    for first, last in zip(numbers[0::2], numbers[1::2]):
        baked.update(range(first, last + 1))
    used = set(range(0x20, 0x7F)) | {0x00A0, 0x2026}
    files = glob.glob(os.path.join(repo, "data/**/*.json"), recursive=True)
    files += glob.glob(os.path.join(repo, "src/**/*.cpp"), recursive=True)
    files += glob.glob(os.path.join(repo, "src/**/*.h"), recursive=True)
    for path in files:
        text = open(path, encoding="utf-8").read()
        used.update(ord(c) for c in text if ord(c) > 0x7E)
        used.update(int(n, 16) for n in re.findall(r"\\u([0-9A-Fa-f]{4})", text))
    return used & baked


def icon_codepoints(repo):
    path = os.path.join(repo, "src/platform/ui/icons.json")
    with open(path, encoding="utf-8") as f:
        table = json.load(f)["icons"]
    return {name: int(code, 16) for name, code in table.items()}


def cut(font, points, out):
    options = subset.Options()
    options.layout_features = []  # the UI lays text out itself: no shaping tables
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = False
    loaded = subset.load_font(font, options)
    s = subset.Subsetter(options)
    s.populate(unicodes=sorted(points))
    s.subset(loaded)
    subset.save_font(loaded, out, options)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    repo, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    icons = icon_codepoints(repo)
    if not icons:
        sys.exit("web_fonts: the icon table is empty")
    cut(TEXT_FONT, text_codepoints(repo), os.path.join(out, "Quicksand-Bold.ttf"))
    icon_font = os.path.join(out, "fontawesome-webfont.ttf")
    cut(ICON_FONT, set(icons.values()), icon_font)
    held = ttLib.TTFont(icon_font).getBestCmap()
    missing = sorted(name for name, code in icons.items() if code not in held)
    if missing:
        sys.exit("web_fonts: the icon font has no glyph for " + ", ".join(missing) +
                 " (src/platform/ui/icons.json)")


if __name__ == "__main__":
    main()
