#!/usr/bin/env python3
"""Builds the street's authored content: five low-poly houses, the street with its plots,
the house profiles and the house selection panel.

    python3 tools/build_street.py            # rewrites the files below data/

Writes data/prefabs/houses/*.json, data/prefabs/street/street.json, the design catalogue
(data/assets/design/, data/prefabs/design/, data/assets/materials/design/),
data/assets/houses/*.json and data/prefabs/ui/house_select_panel.json. The houses are
composed from the engine's primitives (boxes, gable prisms, cylinders, spheres, cones) so
that the look needs no external art. Edit the house descriptions here, not the JSON.
"""

import json
import math
import os

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

FLOOR_TOP = 0.17   # metres: top of the floor slab, where furniture stands
WALL = 0.2         # wall thickness, metres
PLOT_SPACING = 14.0
STREET_X0 = 48.0   # world x of the first plot; the office sits near the origin
HOUSE_Z = 15.0     # world z of every house's origin, the road runs along z = 0


def r3(v):
    return [round(float(x), 4) for x in v]


class Prefab:
    """Collects objects for one prefab file."""

    def __init__(self, root_id, root_name=None):
        self.objects = []
        self.ids = set()
        self.root = self.obj(root_id, None, name=root_name)

    def obj(self, oid, parent, pos=None, rot=None, scale=None, name=None, active=None,
            components=None):
        assert oid not in self.ids, oid
        self.ids.add(oid)
        o = {"id": oid}
        if name:
            o["name"] = name
        if parent:
            o["parent"] = parent
        if active is not None:
            o["active"] = active
        if pos is not None:
            o["position"] = r3(pos)
        if rot is not None:
            o["rotation"] = r3(rot)
        if scale is not None:
            o["scale"] = r3(scale)
        o["components"] = components or []
        self.objects.append(o)
        return oid

    def unique(self, base):
        i = 0
        while f"{base}{i}" in self.ids:
            i += 1
        return f"{base}{i}"

    def mesh(self, oid, shape, size, color, offset=(0, 0, 0), rot=(0, 0, 0)):
        """Adds a renderer to an existing object."""
        for o in self.objects:
            if o["id"] == oid:
                f = {"shape": shape, "size": r3(size), "color": color}
                if any(offset):
                    f["offset"] = r3(offset)
                if any(rot):
                    f["rotation"] = r3(rot)
                o["components"].append({"type": "MeshRenderer", "fields": f})
                return
        raise KeyError(oid)

    def material_mesh(self, oid, shape, size, material, offset=(0, 0, 0)):
        for o in self.objects:
            if o["id"] == oid:
                o["components"].append({"type": "MeshRenderer", "fields": {
                    "shape": shape, "size": r3(size), "offset": r3(offset),
                    "sharedMaterials": [{"asset": material}]}})
                return
        raise KeyError(oid)

    def part(self, parent, base, pos=(0, 0, 0), rot=None):
        return self.obj(self.unique(base), parent, pos=pos, rot=rot)

    def write(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            json.dump({"objects": self.objects}, f, indent=1)
            f.write("\n")


def look_at(cam, target, lift_deg=0.0):
    """Euler angles (x pitch down, y yaw right) for a camera at cam looking at target,
    turned down by lift_deg so the target shows that far above the screen's centre."""
    dx, dy, dz = (target[i] - cam[i] for i in range(3))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return [pitch + lift_deg, yaw, 0]


def camera(p, oid, parent, pos, target, fov, priority, enabled, lift=0.0, name=None):
    fields = {"priority": priority, "fieldOfView": fov}
    comp = {"type": "VirtualCamera", "fields": fields}
    if not enabled:
        comp["enabled"] = False
    return p.obj(oid, parent, pos=pos, rot=look_at(pos, target, lift), name=name,
                 components=[comp])


# --- furniture, in room-local coordinates (origin on the floor at the piece's centre) ------

def sofa(p, parent, pos, yaw, color, width=2.0):
    o = p.part(parent, "sofa", pos, (0, yaw, 0))
    p.mesh(o, "Box", (width, 0.42, 0.9), color, (0, 0.21, 0))
    p.mesh(o, "Box", (width, 0.55, 0.22), color, (0, 0.55, 0.34))
    p.mesh(o, "Box", (0.2, 0.6, 0.9), color, (width / 2 - 0.1, 0.3, 0))
    p.mesh(o, "Box", (0.2, 0.6, 0.9), color, (-width / 2 + 0.1, 0.3, 0))
    p.mesh(o, "Box", (width / 2 - 0.25, 0.12, 0.62), "#F4EDE2", (-width / 4 + 0.02, 0.47, -0.05))
    p.mesh(o, "Box", (width / 2 - 0.25, 0.12, 0.62), "#F4EDE2", (width / 4 - 0.02, 0.47, -0.05))


def armchair(p, parent, pos, yaw, color):
    o = p.part(parent, "armchair", pos, (0, yaw, 0))
    p.mesh(o, "Box", (0.9, 0.42, 0.85), color, (0, 0.21, 0))
    p.mesh(o, "Box", (0.9, 0.5, 0.2), color, (0, 0.6, 0.32))
    p.mesh(o, "Box", (0.16, 0.55, 0.85), color, (0.37, 0.28, 0))
    p.mesh(o, "Box", (0.16, 0.55, 0.85), color, (-0.37, 0.28, 0))


def rug(p, parent, pos, size, color, border="#FFFFFF"):
    o = p.part(parent, "rug", pos)
    p.mesh(o, "Box", (size[0] + 0.12, 0.02, size[1] + 0.12), border, (0, 0.035, 0))
    p.mesh(o, "Box", (size[0], 0.02, size[1]), color, (0, 0.045, 0))


def coffee_table(p, parent, pos, yaw=0):
    o = p.part(parent, "table", pos, (0, yaw, 0))
    p.mesh(o, "Box", (1.1, 0.06, 0.6), "#8A5A3B", (0, 0.42, 0))
    for sx in (-0.48, 0.48):
        for sz in (-0.24, 0.24):
            p.mesh(o, "Cylinder", (0.06, 0.4, 0.06), "#6E4630", (sx, 0.2, sz))
    p.mesh(o, "Cylinder", (0.18, 0.1, 0.18), "#E9C46A", (0.2, 0.5, 0))


def tv(p, parent, pos, yaw):
    o = p.part(parent, "tv", pos, (0, yaw, 0))
    p.mesh(o, "Box", (1.6, 0.45, 0.42), "#5C4033", (0, 0.225, 0))
    p.mesh(o, "Box", (1.3, 0.75, 0.06), "#1E1F26", (0, 0.9, 0.1))


def plant(p, parent, pos, scale=1.0, leaf="#3E8E41"):
    o = p.part(parent, "plant", pos)
    p.mesh(o, "Cylinder", (0.34 * scale, 0.36 * scale, 0.34 * scale), "#C9693C",
           (0, 0.18 * scale, 0))
    p.mesh(o, "Sphere", (0.6 * scale, 0.7 * scale, 0.6 * scale), leaf, (0, 0.7 * scale, 0))


def bookshelf(p, parent, pos, yaw):
    o = p.part(parent, "shelf", pos, (0, yaw, 0))
    p.mesh(o, "Box", (1.2, 1.8, 0.36), "#7A5036", (0, 0.9, 0))
    colors = ["#E76F51", "#2A9D8F", "#E9C46A", "#264653", "#F4A261"]
    for row in range(3):
        for i in range(5):
            p.mesh(o, "Box", (0.16, 0.34, 0.3), colors[(i + row) % 5],
                   (-0.42 + i * 0.21, 0.35 + row * 0.55, -0.04))


def kitchen_run(p, parent, pos, yaw, length, front="#F1FAEE", top="#6C757D"):
    o = p.part(parent, "counter", pos, (0, yaw, 0))
    p.mesh(o, "Box", (length, 0.88, 0.62), front, (0, 0.44, 0))
    p.mesh(o, "Box", (length + 0.04, 0.05, 0.66), top, (0, 0.905, 0))
    p.mesh(o, "Box", (0.6, 0.02, 0.5), "#222831", (length / 2 - 0.5, 0.935, 0))   # hob
    p.mesh(o, "Box", (0.5, 0.04, 0.4), "#ADB5BD", (-length / 2 + 0.6, 0.92, 0))   # sink
    p.mesh(o, "Box", (0.7, 1.9, 0.65), "#E9ECEF", (-length / 2 - 0.38, 0.95, 0))  # fridge


def dining(p, parent, pos, yaw, color="#A47148", chairs="#264653"):
    o = p.part(parent, "dining", pos, (0, yaw, 0))
    p.mesh(o, "Box", (1.4, 0.06, 0.85), color, (0, 0.74, 0))
    p.mesh(o, "Cylinder", (0.12, 0.72, 0.12), color, (0, 0.36, 0))
    for sx in (-0.4, 0.4):
        for sz in (-0.62, 0.62):
            p.mesh(o, "Box", (0.42, 0.06, 0.42), chairs, (sx, 0.45, sz))
            back = 0.19 if sz > 0 else -0.19
            p.mesh(o, "Box", (0.42, 0.5, 0.06), chairs, (sx, 0.7, sz + back))
            p.mesh(o, "Box", (0.06, 0.44, 0.06), chairs, (sx, 0.22, sz))
    p.mesh(o, "Sphere", (0.22, 0.22, 0.22), "#E63946", (0, 0.88, 0))


def bed(p, parent, pos, yaw, blanket, width=1.6):
    o = p.part(parent, "bed", pos, (0, yaw, 0))
    p.mesh(o, "Box", (width + 0.1, 0.3, 2.1), "#8D6346", (0, 0.15, 0))
    p.mesh(o, "Box", (width, 0.22, 2.0), "#FFFFFF", (0, 0.41, 0))
    p.mesh(o, "Box", (width + 0.02, 0.08, 1.35), blanket, (0, 0.54, -0.3))
    p.mesh(o, "Box", (width + 0.1, 0.9, 0.1), "#8D6346", (0, 0.45, 1.02))
    p.mesh(o, "Box", (width / 2 - 0.12, 0.14, 0.4), "#F1FAEE", (-width / 4, 0.58, 0.72))
    p.mesh(o, "Box", (width / 2 - 0.12, 0.14, 0.4), "#F1FAEE", (width / 4, 0.58, 0.72))
    for sx in (-1, 1):
        p.mesh(o, "Box", (0.45, 0.5, 0.42), "#A47148", (sx * (width / 2 + 0.35), 0.25, 0.8))
        p.mesh(o, "Sphere", (0.2, 0.2, 0.2), "#FFD166", (sx * (width / 2 + 0.35), 0.62, 0.8))


def wardrobe(p, parent, pos, yaw, color="#DDB892"):
    o = p.part(parent, "wardrobe", pos, (0, yaw, 0))
    p.mesh(o, "Box", (1.3, 2.0, 0.6), color, (0, 1.0, 0))
    p.mesh(o, "Box", (0.02, 1.8, 0.02), "#7F5539", (0, 1.0, -0.31))


def bath(p, parent, pos, yaw):
    o = p.part(parent, "bath", pos, (0, yaw, 0))
    p.mesh(o, "Box", (1.6, 0.55, 0.75), "#FFFFFF", (0, 0.275, 0))
    p.mesh(o, "Box", (1.4, 0.05, 0.55), "#A8DADC", (0, 0.53, 0))
    p.mesh(o, "Cylinder", (0.42, 0.4, 0.42), "#FFFFFF", (1.4, 0.2, 0.1))   # toilet
    p.mesh(o, "Box", (0.4, 0.4, 0.18), "#FFFFFF", (1.4, 0.55, 0.3))


def desk(p, parent, pos, yaw):
    o = p.part(parent, "desk", pos, (0, yaw, 0))
    p.mesh(o, "Box", (1.2, 0.05, 0.6), "#B08968", (0, 0.74, 0))
    p.mesh(o, "Box", (0.05, 0.72, 0.55), "#B08968", (-0.56, 0.36, 0))
    p.mesh(o, "Box", (0.05, 0.72, 0.55), "#B08968", (0.56, 0.36, 0))
    p.mesh(o, "Box", (0.55, 0.35, 0.04), "#1E1F26", (0, 0.96, 0.18))
    p.mesh(o, "Box", (0.45, 0.06, 0.45), "#E76F51", (0, 0.45, -0.5))


# --- exterior parts ------------------------------------------------------------------------

def tree(p, parent, pos, kind="round", scale=1.0, leaf="#4C9A2A"):
    o = p.part(parent, "tree", pos)
    s = scale
    p.mesh(o, "Cylinder", (0.3 * s, 1.6 * s, 0.3 * s), "#7B5134", (0, 0.8 * s, 0))
    if kind == "pine":
        p.mesh(o, "Cone", (2.2 * s, 2.2 * s, 2.2 * s), leaf, (0, 2.2 * s, 0))
        p.mesh(o, "Cone", (1.7 * s, 1.8 * s, 1.7 * s), leaf, (0, 3.2 * s, 0))
        p.mesh(o, "Cone", (1.1 * s, 1.4 * s, 1.1 * s), leaf, (0, 4.1 * s, 0))
    else:
        p.mesh(o, "Sphere", (2.4 * s, 2.2 * s, 2.4 * s), leaf, (0, 2.5 * s, 0))
        p.mesh(o, "Sphere", (1.6 * s, 1.5 * s, 1.6 * s), leaf, (0.6 * s, 3.3 * s, 0.2 * s))
        p.mesh(o, "Sphere", (1.4 * s, 1.3 * s, 1.4 * s), leaf, (-0.7 * s, 3.0 * s, -0.3 * s))


def bush(p, parent, pos, color="#5FA745", size=0.9, flowers=None):
    o = p.part(parent, "bush", pos)
    p.mesh(o, "Sphere", (size, size * 0.8, size), color, (0, size * 0.35, 0))
    if flowers:
        for i, (fx, fz) in enumerate(((0.25, -0.3), (-0.3, -0.2), (0.05, -0.38), (-0.1, 0.1))):
            p.mesh(o, "Sphere", (0.14, 0.14, 0.14), flowers,
                   (fx * size, size * 0.5 + 0.05 * i, fz * size))


def flower_bed(p, parent, pos, length, colors):
    o = p.part(parent, "flowers", pos)
    p.mesh(o, "Box", (length, 0.12, 0.6), "#6B4226", (0, 0.06, 0))
    n = int(length / 0.35)
    for i in range(n):
        x = -length / 2 + 0.2 + i * (length - 0.4) / max(n - 1, 1)
        p.mesh(o, "Cylinder", (0.04, 0.25, 0.04), "#2D6A4F", (x, 0.22, (i % 2) * 0.18 - 0.09))
        p.mesh(o, "Sphere", (0.2, 0.2, 0.2), colors[i % len(colors)],
               (x, 0.38, (i % 2) * 0.18 - 0.09))


def picket_fence(p, parent, x0, x1, z, color, gap=None, height=0.9):
    o = p.part(parent, "fence", (0, 0, 0))
    x = x0
    while x <= x1 + 1e-6:
        if not (gap and gap[0] < x < gap[1]):
            p.mesh(o, "Box", (0.09, height, 0.05), color, (x, height / 2, z))
            p.mesh(o, "Cone", (0.09, 0.12, 0.05), color, (x, height + 0.06, z))
        x += 0.3
    segments = [(x0, x1)] if not gap else [(x0, gap[0]), (gap[1], x1)]
    for a, b in segments:
        for y in (0.28, height - 0.2):
            p.mesh(o, "Box", (b - a, 0.07, 0.04), color, ((a + b) / 2, y, z + 0.045))


def hedge(p, parent, x0, x1, z, gap=None, color="#3F7D3A"):
    o = p.part(parent, "hedge", (0, 0, 0))
    segments = [(x0, x1)] if not gap else [(x0, gap[0]), (gap[1], x1)]
    for a, b in segments:
        p.mesh(o, "Box", (b - a, 0.7, 0.7), color, ((a + b) / 2, 0.35, z))


def post_fence(p, parent, x0, x1, z, color, gap=None):
    o = p.part(parent, "fence", (0, 0, 0))
    segments = [(x0, x1)] if not gap else [(x0, gap[0]), (gap[1], x1)]
    for a, b in segments:
        n = max(int((b - a) / 1.6), 1)
        for i in range(n + 1):
            x = a + i * (b - a) / n
            p.mesh(o, "Box", (0.14, 1.0, 0.14), color, (x, 0.5, z))
        for y in (0.4, 0.8):
            p.mesh(o, "Box", (b - a, 0.1, 0.06), color, ((a + b) / 2, y, z))


def sale_sign(p, parent, pos):
    o = p.part(parent, "sign", pos, (0, -15, 0))
    p.mesh(o, "Box", (0.09, 1.5, 0.09), "#F1FAEE", (0, 0.75, 0))
    p.mesh(o, "Box", (0.9, 0.07, 0.07), "#F1FAEE", (0.4, 1.42, 0))
    p.mesh(o, "Box", (0.8, 0.55, 0.04), "#D62828", (0.45, 1.05, 0))
    p.mesh(o, "Box", (0.6, 0.12, 0.05), "#FFFFFF", (0.45, 1.12, 0))
    p.mesh(o, "Box", (0.4, 0.07, 0.05), "#FFFFFF", (0.45, 0.95, 0))


def mailbox(p, parent, pos, color):
    o = p.part(parent, "mailbox", pos)
    p.mesh(o, "Box", (0.08, 1.0, 0.08), "#5C4033", (0, 0.5, 0))
    p.mesh(o, "Box", (0.3, 0.26, 0.45), color, (0, 1.1, 0))
    p.mesh(o, "Box", (0.04, 0.16, 0.06), "#E63946", (0.17, 1.2, 0.1))


# --- the house shell ----------------------------------------------------------------------

def window(p, parent, cx, cy, z_face, w, h, frame, glass="#BFE3F2", facing=-1, axis="z",
           shutters=None):
    """A window on a wall whose outer face is at z_face (or x_face for axis x)."""
    o = p.part(parent, "window", (0, 0, 0))
    depth = WALL + 0.04
    if axis == "z":
        inner = z_face - facing * WALL / 2
        p.mesh(o, "Box", (w, h, depth), glass, (cx, cy, inner))
        out = z_face + facing * 0.03
        p.mesh(o, "Box", (w + 0.16, 0.1, 0.08), frame, (cx, cy + h / 2 + 0.05, out))
        p.mesh(o, "Box", (w + 0.22, 0.1, 0.14), frame, (cx, cy - h / 2 - 0.05, out))
        p.mesh(o, "Box", (0.08, h, 0.08), frame, (cx - w / 2 - 0.04, cy, out))
        p.mesh(o, "Box", (0.08, h, 0.08), frame, (cx + w / 2 + 0.04, cy, out))
        p.mesh(o, "Box", (0.05, h, 0.06), frame, (cx, cy, out))
        p.mesh(o, "Box", (w, 0.05, 0.06), frame, (cx, cy, out))
        if shutters:
            for sx in (-1, 1):
                p.mesh(o, "Box", (w * 0.42, h + 0.08, 0.05), shutters,
                       (cx + sx * (w / 2 + w * 0.21 + 0.08), cy, out))
    else:
        inner = z_face - facing * WALL / 2
        p.mesh(o, "Box", (depth, h, w), glass, (inner, cy, cx))
        out = z_face + facing * 0.03
        p.mesh(o, "Box", (0.08, 0.1, w + 0.16), frame, (out, cy + h / 2 + 0.05, cx))
        p.mesh(o, "Box", (0.14, 0.1, w + 0.22), frame, (out, cy - h / 2 - 0.05, cx))
        p.mesh(o, "Box", (0.08, h, 0.08), frame, (out, cy, cx - w / 2 - 0.04))
        p.mesh(o, "Box", (0.08, h, 0.08), frame, (out, cy, cx + w / 2 + 0.04))
        p.mesh(o, "Box", (0.06, h, 0.05), frame, (out, cy, cx))


def door(p, parent, cx, z_face, color, frame, width=1.05, height=2.15):
    o = p.part(parent, "door", (0, 0, 0))
    p.mesh(o, "Box", (width, height, WALL + 0.04), color, (cx, FLOOR_TOP + height / 2, z_face + WALL / 2))
    p.mesh(o, "Box", (width + 0.24, 0.14, 0.1), frame, (cx, FLOOR_TOP + height + 0.07, z_face - 0.03))
    p.mesh(o, "Box", (0.12, height, 0.1), frame, (cx - width / 2 - 0.06, FLOOR_TOP + height / 2, z_face - 0.03))
    p.mesh(o, "Box", (0.12, height, 0.1), frame, (cx + width / 2 + 0.06, FLOOR_TOP + height / 2, z_face - 0.03))
    p.mesh(o, "Sphere", (0.09, 0.09, 0.09), "#E9C46A", (cx + width / 2 - 0.15, FLOOR_TOP + 1.0, z_face - 0.05))
    p.mesh(o, "Box", (width * 0.6, 0.5, 0.03), "#FFFFFF", (cx, FLOOR_TOP + height * 0.72, z_face - 0.02))
    p.mesh(o, "Box", (width + 0.7, 0.17, 0.7), "#B8B8B8", (cx, 0.085, z_face - 0.35))


def walls(p, parent, front_parent, W, D, H, color, door_x, door_w=1.05, door_h=2.15):
    """Outer walls with an opening for the front door, plus the floor slab. The front wall
    goes under front_parent: the facade that comes off while the rooms are furnished."""
    o = p.part(parent, "walls", (0, 0, 0))
    front = p.part(front_parent, "frontWall", (0, 0, 0))
    zf, zb = -D / 2, D / 2
    hx = W / 2
    p.mesh(o, "Box", (W, FLOOR_TOP, D), "#D9D2C5", (0, FLOOR_TOP / 2, 0))
    # Front wall in three pieces around the door.
    left = (door_x - door_w / 2) - (-hx)
    right = hx - (door_x + door_w / 2)
    p.mesh(front, "Box", (left, H, WALL), color, (-hx + left / 2, H / 2, zf + WALL / 2))
    p.mesh(front, "Box", (right, H, WALL), color, (hx - right / 2, H / 2, zf + WALL / 2))
    p.mesh(front, "Box", (door_w, H - door_h - FLOOR_TOP, WALL), color,
           (door_x, (H + door_h + FLOOR_TOP) / 2, zf + WALL / 2))
    p.mesh(o, "Box", (W, H, WALL), color, (0, H / 2, zb - WALL / 2))
    p.mesh(o, "Box", (WALL, H, D - 2 * WALL), color, (-hx + WALL / 2, H / 2, 0))
    p.mesh(o, "Box", (WALL, H, D - 2 * WALL), color, (hx - WALL / 2, H / 2, 0))
    # A plinth in a darker tone grounds the house, around the outside of the walls.
    for sz in (-1, 1):
        p.mesh(o, "Box", (W + 0.1, 0.35, 0.06), "#8D8D8D", (0, 0.175, sz * (D / 2 + 0.02)))
        p.mesh(o, "Box", (0.06, 0.35, D + 0.1), "#8D8D8D", (sz * (W / 2 + 0.02), 0.175, 0))
    return o


def partition(p, parent, a, b, fixed, along, H, color, gaps=()):
    """An inner wall from a to b along x (at z = fixed) or along z (at x = fixed), with
    door gaps (centre, width)."""
    o = p.part(parent, "partition", (0, 0, 0))
    cuts = sorted(gaps)
    pieces = []
    start = a
    for c, w in cuts:
        pieces.append((start, c - w / 2))
        start = c + w / 2
    pieces.append((start, b))
    for s, e in pieces:
        if e - s < 0.05:
            continue
        m = (s + e) / 2
        if along == "x":
            p.mesh(o, "Box", (e - s, H, 0.12), color, (m, H / 2, fixed))
        else:
            p.mesh(o, "Box", (0.12, H, e - s), color, (fixed, H / 2, m))


def room_floor(p, parent, x0, x1, z0, z1, color, material=None):
    """A room's floor; with a material it can be swapped by a design option."""
    o = p.part(parent, "floor", (0, 0, 0))
    size, at = (x1 - x0, 0.02, z1 - z0), ((x0 + x1) / 2, FLOOR_TOP + 0.005, (z0 + z1) / 2)
    if material:
        p.material_mesh(o, "Box", size, material, at)
    else:
        p.mesh(o, "Box", size, color, at)
    return o


def gable_roof(p, parent, W, D, H, rise, roof_color, wall_color, overhang=0.35, along="x",
               trim="#FFFFFF"):
    """A pitched roof with wall-coloured gable ends. along: the ridge's direction."""
    o = p.part(parent, "gable", (0, 0, 0))
    if along == "x":
        span, length = D, W
    else:
        span, length = W, D
    # Gable triangles in the wall colour, filling the ends under the slabs.
    if along == "x":
        p.mesh(o, "GableRoof", (W, rise, D), wall_color, (0, H + rise / 2, 0))
    else:
        p.mesh(o, "GableRoof", (D, rise, W), wall_color, (0, H + rise / 2, 0), (0, 90, 0))
    half = span / 2 + overhang
    angle = math.atan2(rise, span / 2)
    slab = half / math.cos(angle)
    t = 0.16
    for side in (-1, 1):
        # Slab centre: halfway between the eave and the ridge, lifted by half its thickness.
        cz = side * (half / 2)
        cy = H + rise - (half / 2) * math.tan(angle) + t / 2 / math.cos(angle)
        deg = math.degrees(angle) * (1 if side > 0 else -1)
        if along == "x":
            p.mesh(o, "Box", (length + 2 * overhang, t, slab), roof_color, (0, cy, cz), (deg, 0, 0))
            p.mesh(o, "Box", (length + 2 * overhang + 0.02, 0.08, 0.1), trim,
                   (0, H + rise - half * math.tan(angle) - 0.03, side * half))
        else:
            p.mesh(o, "Box", (slab, t, length + 2 * overhang), roof_color, (cz, cy, 0), (0, 0, -deg))
            p.mesh(o, "Box", (0.1, 0.08, length + 2 * overhang + 0.02), trim,
                   (side * half, H + rise - half * math.tan(angle) - 0.03, 0))
    # Ridge cap.
    if along == "x":
        p.mesh(o, "Box", (length + 2 * overhang, 0.14, 0.22), trim, (0, H + rise + 0.1, 0))
    else:
        p.mesh(o, "Box", (0.22, 0.14, length + 2 * overhang), trim, (0, H + rise + 0.1, 0))
    return o


def flat_roof(p, parent, W, D, H, color, parapet="#F8F9FA"):
    o = p.part(parent, "flat", (0, 0, 0))
    p.mesh(o, "Box", (W + 0.5, 0.25, D + 0.5), parapet, (0, H + 0.125, 0))
    p.mesh(o, "Box", (W - 0.3, 0.05, D - 0.3), color, (0, H + 0.27, 0))
    p.mesh(o, "Box", (1.2, 0.5, 1.0), "#ADB5BD", (W / 4, H + 0.5, D / 5))   # air unit
    for sx in (-1, 1):
        p.mesh(o, "Box", (W + 0.5, 0.35, 0.12), parapet, (0, H + 0.4, sx * (D / 2 + 0.19)))
        p.mesh(o, "Box", (0.12, 0.35, D + 0.5), parapet, (sx * (W / 2 + 0.19), H + 0.4, 0))
    return o


def chimney(p, parent, x, z, top, color="#9C4A2E"):
    o = p.part(parent, "chimney", (0, 0, 0))
    p.mesh(o, "Box", (0.6, top, 0.6), color, (x, top / 2, z))
    p.mesh(o, "Box", (0.75, 0.15, 0.75), "#5E5E5E", (x, top + 0.07, z))



# --- interior design: what the player buys at each upgrade location --------------------------

# Materials that design options write onto floors and walls; the first of each kind is what a
# house starts with.
DESIGN_MATERIALS = {
    "paint_plain": "#F1EDE4",
    "paint_sage": "#9DBF9E",
    "floor_white_tiles": "#E8E8E4",
    "floor_slate_tiles": "#5F6B73",
    "carpet_blue_grey": "#B7C4CF",
    "carpet_sand": "#D9C3A0",
}


def design_material(key):
    return f"assets/materials/design/{key}"


def write_design_catalogue():
    """The catalogue assets: one DesignUpgrade per option (its model at the origin and its list
    price for a $100K design budget) and the pool the design manager holds."""
    for key, name, group, share, what in LIVING_OPTIONS + KITCHEN_OPTIONS + BEDROOM_OPTIONS:
        fields = {"cost": option_cost(share, 100000)}
        if ":" not in what:
            model = Prefab(key, name)
            build_piece(model, key, what, CATALOGUE_ROOM, at_origin=True)
            model.objects[1].pop("position", None)
            model.write(os.path.join(DATA, "prefabs", "design", key + ".json"))
            fields["model"] = {"asset": f"prefabs/design/{key}"}
        write_asset(os.path.join("design", key), {"type": "DesignUpgrade", "fields": fields})
    write_asset(os.path.join("design", "upgrade_pool"), {"type": "UpgradePool", "fields": {}})


def write_asset(rel, doc):
    path = os.path.join(DATA, "assets", rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        json.dump(doc, fh, indent=1)
        fh.write("\n")


# A room for the builders that place things against its walls, when a piece stands alone.
CATALOGUE_ROOM = {"liv": (0, 0), "kit": (0, 0), "bed": (0, 0), "W": 9.0, "hx": 4.5, "zf": -3.8,
                  "zs": 0.4, "zb": 3.8, "xs": 0.5, "lw": 4.5, "kw": 4.0}


def write_design_materials():
    for key, color in DESIGN_MATERIALS.items():
        path = os.path.join(DATA, "assets", "materials", "design", key + ".json")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as fh:
            json.dump({"type": "MaterialAsset", "fields": {"color": color}}, fh, indent=1)
            fh.write("\n")


def accent_wall(p, parent, a0, a1, fixed, height, gaps=(), along="x", group=None):
    """Thin paint panels on a wall face, along x (at z = fixed) or along z (at x = fixed), one
    object (and renderer) per piece between the door gaps; returns the group and its pieces."""
    group = group or (p.part(parent, "accent", (0, 0, 0)), [])
    start = a0
    for c, w in sorted(gaps) + [(a1 + 1e9, 0)]:
        e = min(c - w / 2, a1)
        if e - start > 0.05:
            piece = p.part(group[0], "paint", (0, 0, 0))
            m = (start + e) / 2
            size = (e - start, height, 0.02) if along == "x" else (0.02, height, e - start)
            at = (m, FLOOR_TOP + height / 2, fixed) if along == "x" else (fixed, FLOOR_TOP + height / 2, m)
            p.material_mesh(piece, "Box", size, design_material("paint_plain"), at)
            group[1].append(piece)
        start = c + w / 2
    return group


def home_cinema(p, parent, pos, yaw):
    o = p.part(parent, "cinema", pos, (0, yaw, 0))
    p.mesh(o, "Box", (2.2, 0.4, 0.45), "#2B2D42", (0, 0.2, 0))
    p.mesh(o, "Box", (2.1, 1.2, 0.06), "#111318", (0, 1.25, 0.12))
    p.mesh(o, "Box", (1.96, 1.06, 0.02), "#355C7D", (0, 1.25, 0.08))
    for sx in (-1, 1):
        p.mesh(o, "Box", (0.32, 1.3, 0.32), "#1E1F26", (sx * 1.45, 0.65, 0))
        p.mesh(o, "Cylinder", (0.2, 0.03, 0.2), "#6C757D", (sx * 1.45, 1.0, -0.17), (90, 0, 0))
        p.mesh(o, "Cylinder", (0.14, 0.03, 0.14), "#6C757D", (sx * 1.45, 0.5, -0.17), (90, 0, 0))


def pendant_lamps(p, parent, pos, spacing=0.7):
    o = p.part(parent, "lamps", pos)
    for sx in (-spacing / 2, spacing / 2):
        p.mesh(o, "Cylinder", (0.02, 0.6, 0.02), "#343A40", (sx, 2.25, 0))
        p.mesh(o, "Cone", (0.42, 0.3, 0.42), "#E9C46A", (sx, 1.85, 0))
        p.mesh(o, "Sphere", (0.16, 0.16, 0.16), "#FFF3C4", (sx, 1.72, 0))


def corner_suite(p, parent, pos, yaw, width, color):
    o = p.part(parent, "suite", pos, (0, yaw, 0))
    sofa(p, o, (0, 0, 0), 0, color, width=width)
    p.mesh(o, "Box", (0.5, 0.14, 0.45), "#F4A261", (-width / 2 + 0.45, 0.6, 0.05))
    p.mesh(o, "Box", (0.5, 0.14, 0.45), "#E9C46A", (width / 2 - 0.45, 0.6, 0.05))


# Each option: (key, name, group, share of the house's design budget, what it places). The
# shares let a careful player spend between 60% and all of the budget and leave a careless
# one short; the home cinema is the splurge that leaves little for the other rooms.
LIVING_OPTIONS = [
    ("blue_sofa", "Blue Sofa", "Group1", 0.15, "sofa"),
    ("corner_suite", "Velvet Suite", "Group1", 0.23, "suite"),
    ("television", "Television", "Group2", 0.07, "tv"),
    ("home_cinema", "Home Cinema", "Group2", 0.84, "cinema"),
    ("sage_wall", "Sage Wall", "Group3", 0.03, "paint:paint_sage"),
]
KITCHEN_OPTIONS = [
    ("dining_table", "Dining Set", "Group1", 0.11, "dining"),
    ("oak_banquet", "Oak Banquet", "Group1", 0.17, "banquet"),
    ("fiddle_fig", "Fiddle Fig", "Group2", 0.025, "plant"),
    ("pendant_lamps", "Pendant Lamps", "Group2", 0.05, "lamps"),
    ("slate_tiles", "Slate Tiles", "Group3", 0.04, "floor:kitchen_floor:floor_slate_tiles"),
]
BEDROOM_OPTIONS = [
    ("double_bed", "Double Bed", "Group1", 0.14, "bed"),
    ("king_bed", "King Bed", "Group1", 0.21, "king"),
    ("wardrobe", "Wardrobe", "Group2", 0.06, "wardrobe"),
    ("bookshelf", "Bookshelf", "Group2", 0.05, "shelf"),
    ("sand_carpet", "Sand Carpet", "Group3", 0.04, "floor:bedroom_floor:carpet_sand"),
]


def option_cost(share, budget):
    """A price in whole dollars, rounded to $250."""
    return int(round(share * budget / 250.0)) * 250


def build_piece(p, parent, what, room, at_origin=False):
    """Places one Enable option's furniture under parent. Positions are interior coordinates
    made relative by the caller; at_origin builds it centred for the item picture."""
    f = 0.0
    liv, kit, bed_c = room["liv"], room["kit"], room["bed"]
    hx, zf, zs, zb, W = room["hx"], room["zf"], room["zs"], room["zb"], room["W"]

    def at(x, z):
        return (0, 0, 0) if at_origin else (x, f, z)

    sofa_w = min(2.2, room["lw"] - 0.8)
    if what == "sofa":
        sofa(p, parent, at(liv[0], zf + WALL + 0.95), 180, "#457B9D", width=sofa_w)
    elif what == "suite":
        corner_suite(p, parent, at(liv[0], zf + WALL + 0.95), 180, min(2.6, room["lw"] - 0.6),
                     "#6D597A")
    elif what == "tv":
        tv(p, parent, at(liv[0], zs - 0.4), 0)
    elif what == "cinema":
        home_cinema(p, parent, at(liv[0], zs - 0.45), 0)
    elif what == "dining":
        dining(p, parent, at(kit[0], kit[1] - 0.5), 0)
    elif what == "banquet":
        dining(p, parent, at(kit[0], kit[1] - 0.5), 0, color="#6E4630", chairs="#E9C46A")
    elif what == "plant":
        plant(p, parent, at(hx - WALL - 0.4, zf + WALL + 0.4), 0.8, "#52B788")
    elif what == "lamps":
        pendant_lamps(p, parent, at(kit[0], kit[1] - 0.5))
    elif what == "bed":
        bed(p, parent, at(bed_c[0] - W * 0.18, zb - WALL - 1.1), 0, "#E07A5F")
    elif what == "king":
        bed(p, parent, at(bed_c[0] - W * 0.18, zb - WALL - 1.1), 0, "#3D5A80", width=1.9)
    elif what == "wardrobe":
        # Within the bedroom camera's view, clear of the desk of the wider houses.
        wardrobe(p, parent, at(min(hx - WALL - 0.4, 3.2), bed_c[1] + 0.2), -90)
    elif what == "shelf":
        bookshelf(p, parent, at(0.5, zb - WALL - 0.2), 0)
    else:
        raise KeyError(what)


def upgrade_option(p, sid, centre, option, room, budget):
    """One option of a location: its object (hidden until bought) or its material swap, as the
    Slot record the location lists."""
    key, name, group, share, what = option
    slot = {"AssociatedGroup": group, "cost": option_cost(share, budget), "Name": name,
            "displaySprite": f"pictures/design/{key}.png",
            "Upgrade": {"asset": f"assets/design/{key}"}}
    if what.startswith("paint:") or what.startswith("floor:"):
        parts = what.split(":")
        if parts[0] == "paint":
            group_obj, pieces = room["accent"]
            material = parts[1]
        else:
            group_obj, pieces = room[parts[1]], [room[parts[1]]]
            material = parts[2]
        slot.update({
            "slotAction": "MaterialSwap",
            "Material": {"asset": design_material(material)},
            "Renderers": [{"Renderer": {"object": r}, "Index": 0} for r in pieces],
        })
        return slot
    # The option's root stands at the piece's own spot, so its pop animation grows it in place.
    root = f"{sid}_{key}"
    cx, cz = centre
    probe = Prefab("probe")
    build_piece(probe, "probe", what, room)
    px, _, pz = probe.objects[1].get("position", [0, 0, 0])
    p.obj(root, sid, pos=(px - cx, 0, pz - cz), active=False, name=name, components=[
        {"type": "Animator", "fields": {"controller": {"asset": "animations/design/upgrade_option"}}}])
    before = len(p.objects)
    build_piece(p, root, what, room, at_origin=True)
    # build_piece places its root part at the origin; keep its own turn.
    for o in p.objects[before:before + 1]:
        o.pop("position", None)
    slot.update({"slotAction": "Enable", "Parent": {"object": root},
                 "Animator": {"object": root}})
    return slot


# --- a whole house ------------------------------------------------------------------------

HOUSES = [
    {
        "key": "rose_cottage", "name": "Rose Cottage", "budget": 60000, "neighbors": 2,
        "W": 9.0, "D": 7.6, "H": 2.9, "wall": "#F6E7C1", "trim": "#FFFFFF",
        "roof": ("gable", "x", 2.4, "#B5533C"), "door": "#2A6F97", "door_x": 0.4,
        "shutters": "#2A6F97", "lawn": "#86C166", "fence": ("picket", "#FFFFFF"),
        "path": "#D8CBB3", "trees": [((-5.6, -2.0), "round", 1.0, "#4C9A2A"),
                                      ((5.4, 4.2), "round", 0.8, "#5AA636")],
        "flowers": ["#E63946", "#FFB4A2", "#F4A261"], "chimney": (-2.6, 1.2),
        "mailbox": "#2A6F97",
    },
    {
        "key": "sage_townhouse", "name": "Sage Townhouse", "budget": 90000, "neighbors": 4,
        "W": 8.0, "D": 8.4, "H": 5.6, "wall": "#A3B18A", "trim": "#F8F9FA",
        "roof": ("gable", "x", 2.0, "#3D405B"), "door": "#9E2A2B", "door_x": -2.0,
        "shutters": None, "lawn": "#7DB85C", "fence": ("post", "#3D405B"),
        "path": "#BDB5A6", "trees": [((4.9, -2.6), "pine", 0.9, "#2D6A4F")],
        "flowers": ["#FFD166", "#F8F9FA"], "chimney": (2.6, 1.0), "two_storey": True,
        "mailbox": "#3D405B",
    },
    {
        "key": "sunny_bungalow", "name": "Sunny Bungalow", "budget": 45000, "neighbors": 3,
        "W": 10.4, "D": 7.0, "H": 2.7, "wall": "#FFD7A8", "trim": "#FFFFFF",
        "roof": ("gable", "x", 1.3, "#6D597A"), "door": "#E76F51", "door_x": -1.8,
        "shutters": None, "lawn": "#8CC66B", "fence": ("hedge", "#3F7D3A"),
        "path": "#E9D8A6", "trees": [((-6.2, 3.5), "round", 1.1, "#6A994E"),
                                      ((6.3, -3.2), "round", 0.7, "#6A994E")],
        "flowers": ["#F4A261", "#E9C46A", "#E76F51"], "porch": True,
        "mailbox": "#E76F51",
    },
    {
        "key": "red_farmhouse", "name": "Red Barn House", "budget": 75000, "neighbors": 1,
        "W": 8.2, "D": 9.0, "H": 3.2, "wall": "#B23A48", "trim": "#FFFFFF",
        "roof": ("gable", "z", 3.0, "#3A3A3A"), "door": "#FFFFFF", "door_x": 1.6,
        "shutters": None, "lawn": "#79B45A", "fence": ("post", "#8D6346"),
        "path": "#CDB891", "trees": [((-5.4, -3.2), "pine", 1.0, "#386641"),
                                      ((-5.8, 3.8), "pine", 0.8, "#386641")],
        "flowers": ["#FFD166", "#FFFFFF", "#F28482"], "mailbox": "#B23A48",
    },
    {
        "key": "glass_villa", "name": "Modern Glass Villa", "budget": 120000, "neighbors": 2,
        "W": 11.0, "D": 8.0, "H": 3.3, "wall": "#F8F9FA", "trim": "#343A40",
        "roof": ("flat", None, 0, "#495057"), "door": "#343A40", "door_x": 2.8,
        "shutters": None, "lawn": "#90C96E", "fence": ("hedge", "#2F6B3A"),
        "path": "#ADB5BD", "trees": [((-6.4, -2.4), "round", 0.9, "#52B788"),
                                      ((6.6, 3.6), "pine", 0.8, "#2D6A4F")],
        "flowers": ["#9D4EDD", "#F8F9FA"], "modern": True, "mailbox": "#343A40",
    },
]


# Room cameras, relative to the room's centre on the floor: position, target, lift (degrees).
ROOM_CAMERAS = {
    "front": ((0, 8.1, -8.35), (0, 0.8, 0.6), 5.0),
    "bedroom": ((0, 12.5, -9.3), (0, 0.5, 0.5), 4.0),
}


def build_house(h):
    key = h["key"]
    W, D, H = h["W"], h["D"], h["H"]
    p = Prefab("house", h["name"])
    zf, zb = -D / 2, D / 2
    hx = W / 2

    shell = p.obj("shell", "house")
    cover = p.obj("cover", "house")
    # The street side of the ground floor: it comes off with the roof, so the room cameras
    # look into the rooms from the front as into a doll's house.
    facade = p.obj("facade", "house")
    # Two-storey houses keep only the ground floor's walls when the cover comes off.
    ground_h = 3.05 if h.get("two_storey") else H
    walls(p, shell, facade, W, D, ground_h, h["wall"], h["door_x"])
    if ground_h < H:
        upper = H - ground_h
        for sx in (-1, 1):
            p.mesh(cover, "Box", (W, upper, WALL), h["wall"], (0, ground_h + upper / 2, sx * (D / 2 - WALL / 2)))
            p.mesh(cover, "Box", (WALL, upper, D - 2 * WALL), h["wall"],
                   (sx * (W / 2 - WALL / 2), ground_h + upper / 2, 0))
    door(p, facade, h["door_x"], zf, h["door"], h["trim"])

    # Rooms: living room at the front left, kitchen at the front right, bedroom behind.
    zs = zf + D * 0.55             # front rooms end, bedroom begins
    xs = -hx + W * 0.56            # living room ends, kitchen begins
    # Keep the front door inside the room it opens into.
    room_floor(p, shell, -hx + WALL, xs, zf + WALL, zs, "#C8A27A")         # wood
    kitchen_floor = room_floor(p, shell, xs, hx - WALL, zf + WALL, zs, None,
                               design_material("floor_white_tiles"))
    bedroom_floor = room_floor(p, shell, -hx + WALL, hx - WALL, zs, zb - WALL, None,
                               design_material("carpet_blue_grey"))
    inner_h = H if not h.get("two_storey") else 2.9
    h["inner_h"] = inner_h
    partition(p, shell, -hx + WALL, hx - WALL, zs, "x", inner_h, "#F1EDE4",
              gaps=[((-hx + xs) / 2, 1.0), ((xs + hx) / 2, 1.0)])
    partition(p, shell, zf + WALL, zs, xs, "z", inner_h, "#F1EDE4", gaps=[((zf + zs) / 2, 1.1)])

    # Windows: front, back and sides, away from the door.
    wy = FLOOR_TOP + 1.45
    front_slots = [x for x in (-hx + W * 0.22, -hx + W * 0.5, hx - W * 0.2)
                   if abs(x - h["door_x"]) > 1.5]
    for x in front_slots:
        if h.get("modern"):
            window(p, facade, x, FLOOR_TOP + 1.3, zf, 2.2, 2.1, h["trim"], facing=-1)
        else:
            window(p, facade, x, wy, zf, 1.3, 1.25, h["trim"], facing=-1,
                   shutters=h.get("shutters"))
    for x in (-hx + W * 0.3, hx - W * 0.3):
        window(p, shell, x, wy, zb, 1.2, 1.2, h["trim"], facing=1)
    for sx in (-1, 1):
        window(p, shell, 0.6, wy, sx * hx, 1.1, 1.2, h["trim"], facing=sx, axis="x")
    if h["roof"][0] == "gable" and h["roof"][1] == "z":
        # An attic window in the gable that faces the street.
        window(p, cover, 0, H + h["roof"][2] * 0.38, zf, 0.9, 0.8, h["trim"], facing=-1)

    # The cover (made above) holds everything over the rooms: it is hidden while the
    # interior is shown.
    kind, along, rise, roof_color = h["roof"]
    if h.get("two_storey"):
        # The upper floor's slab and windows belong to the cover: from above, the ground
        # floor's rooms show through.
        p.mesh(cover, "Box", (W - 2 * WALL, 0.2, D - 2 * WALL), "#E3DCCD", (0, 3.05, 0))
        p.mesh(cover, "Box", (W + 0.1, 0.14, D + 0.1), h["trim"], (0, 3.05, 0))
        for x in (-hx + W * 0.22, 0.3, hx - W * 0.2):
            window(p, cover, x, 4.35, zf, 1.1, 1.3, h["trim"], facing=-1)
    if kind == "gable":
        gable_roof(p, cover, W, D, H, rise, roof_color, h["wall"], along=along, trim=h["trim"])
    else:
        flat_roof(p, cover, W, D, H, roof_color)
    if h.get("chimney"):
        cx, cz = h["chimney"]
        chimney(p, cover, cx, cz, H + rise + 0.6)
    if h.get("porch"):
        # A porch roof on two posts over the door.
        px = h["door_x"]
        p.mesh(cover, "Box", (3.2, 0.14, 1.7), roof_color, (px, H - 0.15, zf - 0.8))
        for sx in (-1.45, 1.45):
            p.mesh(facade, "Cylinder", (0.14, H - 0.2, 0.14), "#FFFFFF", (px + sx, (H - 0.2) / 2, zf - 1.5))
        p.mesh(shell, "Box", (3.4, 0.15, 1.9), "#C9B79C", (px, 0.075, zf - 0.85))
    if h.get("modern"):
        # A floating canopy and a timber cladding panel.
        p.mesh(facade, "Box", (3.4, 0.16, 1.6), "#343A40", (h["door_x"], 2.75, zf - 0.75))
        p.mesh(facade, "Box", (0.9, H - 0.2, 0.06), "#B08968", (-hx + 0.6, H / 2, zf - 0.02))
        p.mesh(facade, "Box", (0.9, H - 0.2, 0.06), "#B08968", (h["door_x"] - 1.45, H / 2, zf - 0.02))

    # The garden: lawn, path, fence with a gate, flowers, a tree or two, sign and mailbox.
    garden = p.obj("garden", "house")
    lot_w = PLOT_SPACING - 0.4
    fence_z = -8.6
    p.mesh(garden, "Box", (lot_w, 0.04, 17.5), h["lawn"], (0, 0.02, 0.15))
    p.mesh(garden, "Box", (1.4, 0.05, -fence_z + zf), h["path"], (h["door_x"], 0.035, (fence_z + zf) / 2))
    gate = (h["door_x"] - 0.8, h["door_x"] + 0.8)
    kind_f, fence_color = h["fence"]
    if kind_f == "picket":
        picket_fence(p, garden, -lot_w / 2 + 0.2, lot_w / 2 - 0.2, fence_z, fence_color, gap=gate)
    elif kind_f == "post":
        post_fence(p, garden, -lot_w / 2 + 0.2, lot_w / 2 - 0.2, fence_z, fence_color, gap=gate)
    else:
        hedge(p, garden, -lot_w / 2 + 0.4, lot_w / 2 - 0.4, fence_z, gap=gate, color=fence_color)
    for (tx, tz), tkind, ts, tc in h["trees"]:
        tree(p, garden, (tx, 0, tz), tkind, ts, tc)
    bed_len = min(abs(h["door_x"] - 0.8 - (-hx)) - 0.4, 3.2)
    if bed_len > 1.0:
        flower_bed(p, garden, (-hx + 0.3 + bed_len / 2, 0, zf - 0.55), bed_len, h["flowers"])
    bush(p, garden, (hx - 0.6, 0, zf - 0.7), flowers=h["flowers"][0])
    bush(p, garden, (h["door_x"] + 1.3, 0, fence_z + 1.0), size=0.7)
    sale_sign(p, garden, (h["door_x"] - 2.6, 0, fence_z + 1.3))
    mailbox(p, garden, (h["door_x"] + 1.2, 0, fence_z + 0.35), h["mailbox"])

    # The interior: furniture per room and the three upgrade locations.
    interior = p.obj("interior", "house", active=False)
    f = FLOOR_TOP
    inner_h = h["inner_h"]
    liv_c = ((-hx + xs) / 2, (zf + zs) / 2)
    kit_c = ((xs + hx) / 2, (zf + zs) / 2)
    bed_c = (0.0, (zs + zb) / 2)
    lw, ld = xs - (-hx) - WALL, zs - zf - WALL
    kw = hx - xs - WALL
    rug(p, interior, (liv_c[0], f, liv_c[1]), (min(lw - 1.2, 2.6), min(ld - 1.2, 1.8)), "#E9C46A")
    coffee_table(p, interior, (liv_c[0], f, liv_c[1] + 0.1))
    armchair(p, interior, (-hx + WALL + 0.6, f, liv_c[1]), 90, "#E76F51")
    plant(p, interior, (xs - 0.45, f, zf + WALL + 0.45))
    kitchen_run(p, interior, (kit_c[0] + 0.35, f, zs - 0.4), 180, max(min(kw - 1.6, 2.6), 1.2))
    rug(p, interior, (bed_c[0] - W * 0.18, f, zs + 0.6), (1.8, 0.8), "#81B29A")
    if W > 9.5:
        desk(p, interior, (hx - W * 0.3, f, zb - WALL - 0.45), 180)
    else:
        plant(p, interior, (hx - WALL - 0.4, f, zb - WALL - 0.4), 0.9)

    # The living room's wall towards the bedroom, on the living room's side: the paint a
    # design option swaps.
    # The living room's walls on the inside: the paint a design option swaps. The outer
    # wall's panel stops short of the side window.
    accent = accent_wall(p, interior, -hx + WALL, xs - 0.06, zs - 0.07, inner_h - 0.02,
                         gaps=[((-hx + xs) / 2, 1.0)])
    accent_wall(p, interior, zf + WALL, min(zs, -0.05), -hx + WALL + 0.011, inner_h - 0.02,
                along="z", group=accent)
    accent_wall(p, interior, zf + WALL, zs - 0.06, xs - 0.071, inner_h - 0.02,
                gaps=[((zf + zs) / 2, 1.1)], along="z", group=accent)
    room = {
        "liv": liv_c, "kit": kit_c, "bed": bed_c, "W": W, "hx": hx, "zf": zf, "zs": zs,
        "zb": zb, "xs": xs, "lw": lw, "kw": kw, "accent": accent,
        "kitchen_floor": kitchen_floor, "bedroom_floor": bedroom_floor,
    }
    slots = []
    for sid, (cx, cz), label, options in (("slotLiving", liv_c, "Living room", LIVING_OPTIONS),
                                          ("slotKitchen", kit_c, "Kitchen", KITCHEN_OPTIONS),
                                          ("slotBedroom", bed_c, "Bedroom", BEDROOM_OPTIONS)):
        p.obj(sid, "interior", pos=(cx, f, cz), name=label)
        offered = [upgrade_option(p, sid, (cx, cz), o, room, h["budget"]) for o in options]
        for o in p.objects:
            if o["id"] == sid:
                o["components"] = [{"type": "PlotUpgradeSlot", "fields": {
                    "upgradeCamera": {"object": sid + "Camera"},
                    "upgradeOptions": offered}}]
        # Each location's camera looks into its room from the front at a slant, through the
        # open facade, so that the painted walls, the screen and the hanging lamps show their
        # faces and not their tops. The bedroom, behind the front rooms and as wide as the
        # house, is seen over them from higher and further back.
        pos, target, lift = ROOM_CAMERAS["bedroom" if sid == "slotBedroom" else "front"]
        camera(p, sid + "Camera", sid, pos, target, 55, 10, False, lift=lift,
               name=label + " Camera")
        slots.append(sid)

    # Beside the coffee table, not in front of it: from the overview camera a customer in
    # front of the table looks as if standing on it.
    p.obj("finalSpot", "interior", pos=(liv_c[0] + 0.95, f, liv_c[1] - 0.1), rot=(0, 180, 0),
          name="Customer Final Spot")

    # Cameras: the street view (browsing), the overview of the inside (the level's end).
    street_cam = (-3.4, 3.8, -24.5)
    camera(p, "plotCamera", "house", street_cam, (0, 2.6, 0), 54, 0, True, lift=8.5,
           name="Plot Camera")
    # Wider houses need the camera further back; the margin keeps the outer walls in view
    # on narrow phones too.
    reach = max(W, 9.0) / 9.0 * 1.25
    camera(p, "insideCamera", "house", (0, 16.0 * reach, -9.5 * reach), (0, 0, 0.4), 56, 20, False,
           lift=10.0, name="Inside Overview Camera")

    p.objects[0]["components"] = [{
        "type": "House",
        "fields": {
            "profile": {"asset": f"assets/houses/{key}"},
            "plotCamera": {"object": "plotCamera"},
            "insideOverviewCamera": {"object": "insideCamera"},
            "upgradeParent": {"object": "interior"},
            "customerFinalViewPositionalTransform": {"object": "finalSpot"},
            "upgradeSlots": [{"object": s} for s in slots],
            "houseBudget": h["budget"],
        },
    }]
    # The cover goes while the rooms are shown.
    for o in p.objects:
        if o["id"] == "interior":
            o["components"].append({"type": "InteriorCutaway",
                                    "fields": {"covers": [{"object": "cover"},
                                                          {"object": "facade"}]}})
    p.write(os.path.join(DATA, "prefabs", "houses", key + ".json"))

    asset = {"type": "HouseProfile",
             "fields": {"Name": h["name"], "Neighbors": h["neighbors"],
                        "houseModel": {"asset": f"prefabs/houses/{key}"}}}
    path = os.path.join(DATA, "assets", "houses", key + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        json.dump(asset, fh, indent=1)
        fh.write("\n")


# --- the street ---------------------------------------------------------------------------

def lamp(p, parent, pos):
    o = p.part(parent, "lamp", pos)
    p.mesh(o, "Cylinder", (0.36, 0.3, 0.36), "#495057", (0, 0.15, 0))
    p.mesh(o, "Cylinder", (0.14, 4.6, 0.14), "#343A40", (0, 2.3, 0))
    p.mesh(o, "Box", (0.1, 0.1, 1.1), "#343A40", (0, 4.55, -0.5))
    p.mesh(o, "Box", (0.42, 0.16, 0.55), "#343A40", (0, 4.5, -1.05))
    p.mesh(o, "Box", (0.3, 0.06, 0.4), "#FFE8A3", (0, 4.4, -1.05))


def build_street():
    p = Prefab("street", "Street")
    n = len(HOUSES)
    x_last = STREET_X0 + (n - 1) * PLOT_SPACING
    x_mid = (STREET_X0 + x_last) / 2
    length = (n + 3) * PLOT_SPACING
    ground = p.obj("ground", "street")
    # Grass for the whole neighbourhood, a hair above the world's own ground.
    p.mesh(ground, "Box", (length + 60, 0.1, 160), "#8CC66B", (x_mid, -0.03, 40))
    road = p.obj("road", "street")
    p.mesh(road, "Box", (length + 40, 0.06, 7.0), "#4A4E57", (x_mid, 0.03, 0))
    x = x_mid - (length + 40) / 2 + 1.5
    while x < x_mid + (length + 40) / 2:
        p.mesh(road, "Box", (1.6, 0.01, 0.16), "#F1F3F5", (x, 0.065, 0))
        x += 3.2
    for side in (-1, 1):
        p.mesh(road, "Box", (length + 40, 0.16, 0.2), "#CED4DA", (x_mid, 0.08, side * 3.6))
        p.mesh(road, "Box", (length + 40, 0.13, 2.6), "#DEE2E6", (x_mid, 0.065, side * 5.0))
    # Lamps on the houses' side only, between the plots: the street cameras pass along the
    # near pavement, and a lamp there would sweep through the lens on every swipe.
    lamps = p.obj("lamps", "street")
    for i in range(n + 1):
        lx = STREET_X0 - PLOT_SPACING / 2 + i * PLOT_SPACING
        lamp(p, lamps, (lx, 0.13, 5.6))
    # Across the road and behind the houses: trees and hills for a fuller view.
    scenery = p.obj("scenery", "street")
    for i in range(n + 4):
        tx = STREET_X0 - 2 * PLOT_SPACING + i * PLOT_SPACING * 0.9
        tree(p, scenery, (tx + (i % 3) * 1.7, 0, 30 + (i % 2) * 4), "pine" if i % 2 else "round",
             1.4 + 0.2 * (i % 3), "#3E7C3A" if i % 2 else "#4F9A3A")
        tree(p, scenery, (tx + 4, 0, -12 - (i % 3) * 2), "round", 1.0, "#5AA636")
    clouds = p.obj("clouds", "street")
    for i, (cx, cy, cz, cs) in enumerate(((-24, 27, 120, 0.9), (6, 31, 135, 1.2), (26, 25, 110, 0.7),
                                           (50, 29, 128, 1.0), (74, 26, 115, 0.8), (98, 30, 132, 1.1))):
        for j, (ox, oy, s_) in enumerate(((0, 0, 1.0), (4.5 * cs, -0.8, 0.75), (-4.2 * cs, -1.0, 0.7),
                                          (1.8 * cs, 1.6, 0.6))):
            r_ = 8 * cs * s_
            p.material_mesh(clouds, "Sphere", (r_ * 1.3, r_ * 0.6, r_), "assets/materials/cloud",
                            (STREET_X0 + cx + ox, cy + oy, cz))
    hills = p.obj("hills", "street")
    for hx_, hz, hs, hc in ((-70, 170, 120, "#9CC58A"), (0, 190, 150, "#A5CB93"),
                            (80, 175, 130, "#98C286"), (150, 200, 160, "#A9CE98")):
        p.mesh(hills, "Sphere", (hs, hs * 0.28, hs * 0.6), hc, (x_mid + hx_, -2, hz))

    # Plots with their houses, the market and the selection with its keyboard aid.
    plots, houses = [], []
    for i, h in enumerate(HOUSES):
        pid, hid = f"plot{i}", f"house{i}"
        p.obj(pid, "street", pos=(STREET_X0 + i * PLOT_SPACING, 0, HOUSE_Z),
              name=f"Plot {i + 1}",
              components=[{"type": "Plot", "fields": {"house": {"object": hid}}}])
        p.objects.append({"id": hid, "prefab": f"prefabs/houses/{h['key']}", "parent": pid})
        plots.append(pid)
        houses.append(hid)
    p.obj("market", "street", name="House Market", components=[
        {"type": "HouseManager", "fields": {
            "houseSelect": {"object": "market"},
            "houses": [{"object": h} for h in houses]}},
        {"type": "HouseSelect", "fields": {
            "plotsParent": {"object": "street"},
            "plots": [{"object": pid} for pid in plots]}},
        {"type": "HouseCameraSwitcher", "fields": {
            "currentFocus": 0,
            "houseCams": [{"object": f"{h}/plotCamera"} for h in houses]}},
    ])
    p.write(os.path.join(DATA, "prefabs", "street", "street.json"))


# --- the selection panel ------------------------------------------------------------------

# Icons by their names in the icon table, src/platform/ui/icons.json.
ICON_BED = "bed"
ICON_TAG = "tag"
ICON_CHECK = "check"
ICON_LEFT = "chevron-left"
ICON_RIGHT = "chevron-right"
INK = "#2B2D42"
GREEN = "#3DBE6E"


def rect(amin, amax, omin, omax):
    return {"type": "UIRect", "fields": {"anchorMin": list(amin), "anchorMax": list(amax),
                                         "offsetMin": list(omin), "offsetMax": list(omax)}}


def label(text, size, color, align="Center"):
    return {"type": "UILabel", "fields": {"text": text, "fontSize": size, "color": color,
                                          "align": align, "wrap": False}}


def image(color, radius=0.0, shadow=0.0, icon=0, raycast=False, border=0.0, border_color=None):
    f = {"color": color}
    if radius:
        f["cornerRadius"] = radius
    if shadow:
        f["shadowSize"] = shadow
    if icon:
        f["icon"] = icon
    if raycast:
        f["raycastTarget"] = True
    if border:
        f["borderWidth"] = border
        f["borderColor"] = border_color
    return {"type": "UIImage", "fields": f}


def write_panel():
    p = Prefab("housePanel", "House Select Panel")
    p.objects[0]["active"] = False
    p.objects[0]["components"] = [
        rect((0, 0), (1, 1), (0, 0), (0, 0)),
        {"type": "HouseSelectPanel", "fields": {
            "houseName": {"object": "houseName"},
            "bedrooms": {"object": "bedroomsRow"},
            "cost": {"object": "costRow"},
            "bedroomsMark": {"object": "bedroomsRowMark"},
            "costMark": {"object": "costRowMark"},
            "houseTraits": {"object": "traits"},
            "nextButton": {"object": "nextButton"},
            "prevButton": {"object": "prevButton"}}},
        {"type": "HouseSwipe", "fields": {
            "nextButton": {"object": "nextButton"},
            "prevButton": {"object": "prevButton"},
            "minSwipeFraction": 0.15}},
    ]
    card = rect((0.04, 1), (0.96, 1), (0, -800), (0, -40))
    card["fields"]["area"] = "Panel"  # beside the house on a wide window
    p.obj("card", "housePanel", components=[card, image("#FFFFFF", 64, 36)])
    p.obj("badge", "card", components=[
        rect((0.5, 0), (0.5, 0), (-210, -38), (210, 38)), image(GREEN, 38, 10)])
    p.obj("badgeText", "badge", components=[
        rect((0, 0), (1, 1), (0, 0), (0, 0)), label("FOR SALE", 40, "#FFFFFF")])
    p.obj("traits", "card", components=[
        rect((0, 0), (1, 0), (0, 60), (0, 520)),
        {"type": "Animator", "fields": {"controller": {"asset": "animations/houses/house_traits"}}},
        {"type": "HouseTraits", "fields": {"houseSelectPanel": {"object": "housePanel"},
                                           "animator": {"object": "traits"}}}])
    p.obj("houseName", "traits", components=[
        rect((0, 0), (1, 0), (40, 10), (-40, 120)), label("House", 84, INK)])
    for i, (rid, kind_icon, text) in enumerate((("bedroomsRow", ICON_BED, "0 Bedrooms"),
                                               ("costRow", ICON_TAG, "$0"))):
        top = 150 + i * 150
        p.obj(rid, "traits", components=[
            rect((0.07, 0), (0.93, 0), (0, top), (0, top + 128)), image(INK, 64),
            {"type": "Perk", "fields": {"icon": {"object": rid + "Kind"},
                                        "text": {"object": rid + "Text"}}}])
        p.obj(rid + "Kind", rid, components=[
            rect((0, 0.5), (0, 0.5), (44, -30), (104, 30)), image("#8D99AE", icon=kind_icon)])
        p.obj(rid + "Text", rid, components=[
            rect((0, 0), (1, 1), (140, 0), (-150, 0)), label(text, 64, "#FFFFFF", "Left")])
        p.obj(rid + "Mark", rid, components=[
            rect((1, 0.5), (1, 0.5), (-116, -38), (-40, 38)), image("#FFFFFF", icon=ICON_CHECK)])
    # Browse buttons either side of the choose button.
    for bid, icon, amin, amax, omin, omax in (
            ("prevButton", ICON_LEFT, (0, 1), (0, 1), (40, -210), (190, -60)),
            ("nextButton", ICON_RIGHT, (1, 1), (1, 1), (-190, -210), (-40, -60))):
        p.obj(bid, "card", components=[
            rect(amin, amax, omin, omax), image("#EDF2F4", 75, 10, raycast=True),
            {"type": "UIButton", "fields": {"onClick": []}},
            {"type": "PlaySoundOnPress", "fields": {"sound": "page_swipe"}}])
        p.obj(bid + "Icon", bid, components=[
            rect((0, 0), (1, 1), (46, 40), (-46, -40)), image(INK, icon=icon)])
    p.obj("chooseButton", "card", components=[
        rect((0, 1), (1, 1), (220, -210), (-220, -60)), image(GREEN, 75, 14, raycast=True),
        {"type": "UIButton", "fields": {"onClick": []}},
        {"type": "PlaySoundOnPress", "fields": {"sound": "house_choice"}}])
    p.obj("chooseLabel", "chooseButton", components=[
        rect((0, 0), (1, 1), (0, 0), (0, 0)), label("Choose", 64, "#FFFFFF")])
    p.obj("hint", "housePanel", components=[
        rect((0.5, 0), (0.5, 0), (-330, 70), (330, 140)), image("#2B2D42B0", 35)])
    p.obj("hintText", "hint", components=[
        rect((0, 0), (1, 1), (0, 0), (0, 0)), label("Swipe to see more houses", 40, "#FFFFFF")])
    p.write(os.path.join(DATA, "prefabs", "ui", "house_select_panel.json"))


if __name__ == "__main__":
    write_design_materials()
    write_design_catalogue()
    for h in HOUSES:
        build_house(h)
    build_street()
    write_panel()
