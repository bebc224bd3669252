#!/usr/bin/env python3
"""Renders the designer screen's item pictures: each design option's own 3D object (or a
swatch of its material), drawn by the game itself and saved as a square picture.

    xvfb-run -a -s "-screen 0 1280x2048x24" python3 tools/render_item_pictures.py [build/openhouse]

For every option of tools/build_street.py it writes a one-object scene into a scratch copy of
data/, lets the game draw two frames and take a screenshot, then crops the middle square,
halves it and writes data/pictures/design/<option>.png. Run it after changing the options or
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


def write_png(path, width, height, rgb_rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rgb_rows)

    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def square_half(width, height, bpp, rows):
    """The middle square of the shot, halved with a 2x2 box filter."""
    side = min(width, height)
    x0, y0 = (width - side) // 2, (height - side) // 2
    out = []
    for y in range(0, side - 1, 2):
        r0, r1 = rows[y0 + y], rows[y0 + y + 1]
        line = bytearray()
        for x in range(0, side - 1, 2):
            i, j = (x0 + x) * bpp, (x0 + x + 1) * bpp
            for k in range(3):
                line.append((r0[i + k] + r0[j + k] + r1[i + k] + r1[j + k] + 2) // 4)
        out.append(line)
    return side // 2, side // 2, out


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
            w, h, rows = square_half(*read_png(shot))
            write_png(os.path.join(OUT, option[0] + ".png"), w, h, rows)
            print("wrote", option[0])
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
