#!/usr/bin/env python3
"""Builds the customers' mouth mesh with its blend shapes and the street's drifting clouds.

    python3 tools/build_faces_and_clouds.py      # rewrites the files below data/

Writes data/assets/meshes/mouth.json (a BlendShapeMesh: a flattened tube across the face with
a "Smile" and a "Frown" shape) and data/prefabs/street/clouds.json (flat cloud cards that face
the viewer, carried by a slow wind and put back where they started). The people prefabs use the
mouth; the face animator (data/animations/people/face.json) drives its weights.
"""

import json
import math
import os

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def r4(v):
    return round(v, 4)


def write(rel, doc):
    path = os.path.join(DATA, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


# --- The mouth -------------------------------------------------------------------------------
# Unit-sized like the primitives: 1 wide along x (end caps reach 0.56), lips 0.3 high and
# 0.24 deep, curved back at the corners to follow the face. The renderer scales it.
RINGS, AROUND = 11, 8
RADIUS_Y, RADIUS_Z, CAP_X = 0.15, 0.12, 0.56


def corner_curve(x):
    return (2 * x) ** 2  # 0 in the middle, 1 at the corners


def mouth():
    verts = []
    for i in range(RINGS):
        x = -0.5 + i / (RINGS - 1)
        for j in range(AROUND):
            a = 2 * math.pi * j / AROUND
            verts.append((x, RADIUS_Y * math.cos(a), RADIUS_Z * math.sin(a) - 0.1 * corner_curve(x)))
    left, right = len(verts), len(verts) + 1
    verts.append((-CAP_X, 0, -0.1 * corner_curve(CAP_X)))
    verts.append((CAP_X, 0, -0.1 * corner_curve(CAP_X)))

    def ring(i, j):
        return i * AROUND + j % AROUND

    tris = []
    for i in range(RINGS - 1):
        for j in range(AROUND):
            a, b, c, d = ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), ring(i, j + 1)
            tris += [(a, b, c), (a, c, d)]
    for j in range(AROUND):
        tris.append((left, ring(0, j), ring(0, j + 1)))
        tris.append((right, ring(RINGS - 1, j), ring(RINGS - 1, j + 1)))
    # Wind every triangle outwards (away from the tube's axis), as the renderer expects.
    wound = []
    for t in tris:
        p = [verts[k] for k in t]
        n = cross(sub(p[1], p[0]), sub(p[2], p[0]))
        cx = sum(q[0] for q in p) / 3
        cy = sum(q[1] for q in p) / 3
        cz = sum(q[2] for q in p) / 3
        axis = (max(-0.5, min(0.5, cx)), 0, -0.1 * corner_curve(max(-0.5, min(0.5, cx))))
        out = sub((cx, cy, cz), axis)
        wound.append(t if dot(n, out) > 0 else (t[0], t[2], t[1]))

    def shape(corners_up, middle_down, widen):
        deltas = []
        for (x, y, z) in verts:
            c = corner_curve(x)
            deltas.append([r4(widen * x), r4(corners_up * c - middle_down * (1 - min(c, 1))), 0])
        return deltas

    return {
        "type": "BlendShapeMesh",
        "fields": {
            "vertices": [[r4(v) for v in p] for p in verts],
            "triangles": [k for t in wound for k in t],
            "shapes": [
                {"name": "Smile", "deltas": shape(0.4, 0.1, 0.1)},
                {"name": "Frown", "deltas": shape(-0.32, -0.08, -0.05)},
            ],
        },
    }


# --- Clouds ----------------------------------------------------------------------------------
# Flat cards of puffs in the card's x-y plane, thin in z. The billboard turns +Z to the viewer
# with world down as its up hint, so the card's own -y is the sky's up: puffs sit at -y.
CLOUDS = (  # x, y, z, scale, wind (m/s along x)
    (20, 22, 75, 1.0, 0.7),
    (52, 26, 90, 1.3, 0.5),
    (78, 20, 70, 0.8, 0.9),
    (104, 24, 85, 1.1, 0.6),
    (130, 21, 78, 0.9, 0.8),
)
PUFFS = ((0, 0, 1.0), (-3.2, 0.6, 0.72), (3.4, 0.7, 0.68), (-1.2, -1.6, 0.7), (1.6, -1.3, 0.62))
WIND_RESET = 45.0  # metres a cloud drifts before it is put back


def clouds():
    objects = [{"id": "clouds", "name": "Clouds"}]
    for i, (x, y, z, s, wind) in enumerate(CLOUDS):
        cid = f"cloud{i}"
        objects.append({
            "id": cid, "parent": "clouds", "position": [x, y, z],
            "components": [
                {"type": "Billboard"},
                {"type": "Drift", "fields": {"velocity": [wind, 0, 0]}},
                {"type": "ResetPosition", "fields": {"distanceToReset": WIND_RESET}},
            ],
        })
        for j, (ox, oy, ps) in enumerate(PUFFS):
            r = 3.2 * s * ps
            objects.append({
                "id": f"{cid}_puff{j}", "parent": cid,
                "components": [{
                    "type": "MeshRenderer",
                    "fields": {
                        "shape": "Sphere",
                        "size": [r4(r * 1.5), r4(r), 0.6],
                        "offset": [r4(ox * s), r4(oy * s), 0],
                        "sharedMaterials": [{"asset": "assets/materials/cloud"}],
                    },
                }],
            })
    return {"objects": objects}


if __name__ == "__main__":
    write("assets/meshes/mouth.json", mouth())
    write("prefabs/street/clouds.json", clouds())
