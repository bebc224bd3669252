#!/usr/bin/env python3
"""Draws the web page's home-screen icon (a white house on the game's sky blue) as PNG.

    tools/web_icon.py <out folder>      # writes icon-192.png and icon-512.png
"""
import os
import struct
import sys
import zlib

SKY = (86, 170, 222)
ROOF = (232, 96, 76)
WALL = (255, 255, 255)
DOOR = (70, 110, 160)


def pixel(u, v):
    """Colour at (u, v) in 0..1, y down; None outside the rounded square."""
    r = 0.18  # corner radius of the square
    cu, cv = min(max(u, r), 1 - r), min(max(v, r), 1 - r)
    if (u - cu) ** 2 + (v - cv) ** 2 > r * r:
        return None
    # Door, walls, then roof (a triangle from the eaves to the ridge).
    if 0.44 <= u <= 0.56 and 0.60 <= v <= 0.78:
        return DOOR
    if 0.28 <= u <= 0.72 and 0.46 <= v <= 0.78:
        return WALL
    if 0.20 <= v <= 0.48:
        half = (v - 0.20) / 0.28 * 0.32
        if abs(u - 0.5) <= half:
            return ROOF
    return SKY


def png(size):
    rows = []
    samples = 3  # antialiased edges: 3 x 3 samples a pixel
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = pixel((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    if c:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 255
            n = samples * samples
            covered = acc[3] // 255
            if covered:
                row += bytes([acc[0] // covered, acc[1] // covered, acc[2] // covered, acc[3] // n])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for size in (192, 512):
        with open(os.path.join(sys.argv[1], "icon-%d.png" % size), "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main()
