#!/usr/bin/env python3
"""Renders the designer screen's item pictures: each design option's own 3D object (or a
swatch of its material), drawn by the game itself and saved as a square picture.

    xvfb-run -a -s "-screen 0 1280x2048x24" python3 tools/render_item_pictures.py [build/openhouse]

For every option of tools/build_street.py it writes a one-object scene into a scratch copy of
data/, lets the game draw two frames and take a screenshot, then crops the middle square,
scales it to SIDE pixels and writes data/pictures/design/<option>.png with a palette of at most
256 colours (the shots hold a thousand or so, nearly all edge blends: nothing shows). Run it after changing the options or
the furniture; the pictures are committed so the game needs no renderer pass of its own.
"""

import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import build_street as street

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(street.DATA, "pictures", "design")
# The tray shows a picture about 166 canvas units tall: a little over that keeps it sharp on
# every phone, and a third of the pixels of a half-size shot keep the web download small.
SIDE = 180


# --- PNG in and out (screenshots are 8-bit RGB or RGBA) ------------------------------------

def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6), (depth, ctype)
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def median_cut(counts, size):
    """At most `size` colours for the {rgb: pixel count} histogram: boxes split at the pixel
    median of their widest channel, the most populous first, each given its weighted mean."""
    boxes = [sorted(counts.items())]
    while len(boxes) < size:
        best, best_key = None, None
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            spread = max(max(c[k] for c, _ in box) - min(c[k] for c, _ in box) for k in range(3))
            key = (spread > 0, sum(n for _, n in box), spread)
            if spread > 0 and (best_key is None or key > best_key):
                best, best_key = i, key
        if best is None:
            break
        box = boxes.pop(best)
        k = max(range(3), key=lambda k: max(c[k] for c, _ in box) - min(c[k] for c, _ in box))
        box.sort(key=lambda cn: (cn[0][k], cn[0]))
        half, seen, cut = sum(n for _, n in box) / 2, 0, 1
        for cut in range(1, len(box)):
            seen += box[cut - 1][1]
            if seen >= half:
                break
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple((sum(c[k] * n for c, n in box) + total // 2) // total for k in range(3)))
    return sorted(set(palette))


def write_png(path, width, height, rgb_rows):
    """An 8-bit palette PNG: exact when the picture has 256 colours or fewer, else each pixel
    takes the nearest of a median-cut palette."""
    counts = {}
    for r in rgb_rows:
        for i in range(0, len(r), 3):
            c = (r[i], r[i + 1], r[i + 2])
            counts[c] = counts.get(c, 0) + 1
    palette = sorted(counts) if len(counts) <= 256 else median_cut(counts, 256)
    nearest = {}
    for c in counts:
        nearest[c] = min(range(len(palette)), key=lambda j: sum((palette[j][k] - c[k]) ** 2
                                                                  for k in range(3)))
    raw = b"".join(b"\x00" + bytes(nearest[(r[i], r[i + 1], r[i + 2])] for i in range(0, len(r), 3))
                   for r in rgb_rows)

    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def square_scaled(width, height, bpp, rows, side_out=SIDE):
    """The middle square of the shot, scaled down to side_out pixels by averaging the shot's
    pixels under each one (a box filter)."""
    side = min(width, height)
    x0, y0 = (width - side) // 2, (height - side) // 2
    edges = [side * i // side_out for i in range(side_out + 1)]
    out = []
    for oy in range(side_out):
        ys = range(y0 + edges[oy], y0 + max(edges[oy + 1], edges[oy] + 1))
        line = bytearray()
        for ox in range(side_out):
            xs = range(x0 + edges[ox], x0 + max(edges[ox + 1], edges[ox] + 1))
            n = len(ys) * len(xs)
            for k in range(3):
                line.append((sum(rows[y][x * bpp + k] for y in ys for x in xs) + n // 2) // n)
        out.append(line)
    return side_out, side_out, out


# --- the one-object scenes -----------------------------------------------------------------

ROOM = street.CATALOGUE_ROOM


def extent(objects):
    """Half the largest horizontal size, the top and the bottom of what the objects draw
    (roughly: parts sit at the piece's origin)."""
    r, top, bottom = 0.5, 0.5, 10.0
    for o in objects:
        for c in o["components"]:
            if c["type"] != "MeshRenderer":
                continue
            f = c["fields"]
            ox, oy, oz = f.get("offset", [0, 0, 0])
            sx, sy, sz = f["size"]
            r = max(r, abs(ox) + sx / 2, abs(oz) + sz / 2)
            top = max(top, oy + sy / 2)
            bottom = min(bottom, oy - sy / 2)
    return r, top, min(bottom, top - 0.5)


def swatch(p, what):
    kind, material = what.split(":")[0], what.split(":")[-1]
    color = street.DESIGN_MATERIALS[material]
    if kind == "paint":
        # A stretch of painted wall with a tin of the paint in front of it.
        p.mesh("item", "Box", (1.8, 1.3, 0.12), color, (0, 0.65, 0.3))
        p.mesh("item", "Box", (1.8, 0.1, 0.16), "#FFFFFF", (0, 0.05, 0.28))
        p.mesh("item", "Cylinder", (0.42, 0.46, 0.42), "#ADB5BD", (-0.35, 0.23, -0.3))
        p.mesh("item", "Cylinder", (0.38, 0.03, 0.38), color, (-0.35, 0.47, -0.3))
        p.mesh("item", "Box", (0.5, 0.03, 0.18), "#8D6346", (0.4, 0.015, -0.35), (0, 25, 0))
    else:
        # A patch of floor: nine tiles or planks of the material.
        for i in range(3):
            for j in range(3):
                p.mesh("item", "Box", (0.56, 0.06, 0.56), color, ((i - 1) * 0.6, 0.03, (j - 1) * 0.6))


def picture_scene(option):
    key, name, group, share, what = option
    p = street.Prefab("item", name)
    if ":" in what:
        swatch(p, what)
    else:
        street.build_piece(p, "item", what, ROOM, at_origin=True)
        p.objects[1].pop("position", None)
        # Turned to show the side that faces the room.
        p.objects[1].pop("rotation", None)
    r, top, bottom = extent(p.objects)
    # A three-quarter view from the front, from far enough for the whole piece.
    mid = (top + bottom) / 2
    dist = max(r * 3.4, (top - bottom) * 3.0, 2.4)
    target = (0, mid, 0)
    cam = (-dist * 0.55, mid + dist * 0.62, -dist * 0.85)
    objects = p.objects
    objects.append({"id": "sun", "rotation": [50, 30, 0], "components": [
        {"type": "DirectionalLight", "fields": {"intensity": 1.0}}]})
    objects.append({"id": "ground", "components": [{"type": "MeshRenderer", "fields": {
        "shape": "Box", "size": [80, 0.02, 80], "offset": [0, -0.011, 0], "color": "#FFFFFF"}}]})
    yaw = math.degrees(math.atan2(-cam[0], -cam[2]))
    objects.append({"id": "backdrop", "rotation": [0, yaw, 0], "components": [{"type": "MeshRenderer",
        "fields": {"shape": "Box", "size": [200, 200, 0.1], "offset": [0, 0, 30],
                   "sharedMaterials": [{"asset": "assets/materials/design/picture_backdrop"}]}}]})
    objects.append({"id": "mainCamera", "components": [{"type": "CameraBrain", "fields": {}}]})
    objects.append({"id": "shot", "position": street.r3(cam),
                    "rotation": street.look_at(cam, target, 0), "components": [
                        {"type": "VirtualCamera", "fields": {"priority": 10, "fieldOfView": 55}}]})
    return {"objects": objects}


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "openhouse")
    options = street.LIVING_OPTIONS + street.KITCHEN_OPTIONS + street.BEDROOM_OPTIONS
    scratch = tempfile.mkdtemp(prefix="openhouse-pictures-")
    try:
        data = os.path.join(scratch, "data")
        shutil.copytree(street.DATA, data)
        backdrop = os.path.join(data, "assets", "materials", "design", "picture_backdrop.json")
        with open(backdrop, "w") as f:
            json.dump({"type": "MaterialAsset", "fields": {"color": "#FFFFFF", "unlit": True}}, f)
        with open(os.path.join(data, "scenes", "build.json"), "w") as f:
            json.dump({"scenes": ["Picture"]}, f)
        for option in options:
            with open(os.path.join(data, "scenes", "Picture.json"), "w") as f:
                json.dump(picture_scene(option), f, indent=1)
            shot = os.path.join(scratch, option[0] + ".png")
            run = subprocess.run([binary, "--data", data, "--save-dir", scratch,
                                  "--frames", "3", "--screenshot", shot],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                sys.exit(f"{option[0]}: {run.stdout}{run.stderr}")
            w, h, rows = square_scaled(*read_png(shot))
            write_png(os.path.join(OUT, option[0] + ".png"), w, h, rows)
            print("wrote", option[0])
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
