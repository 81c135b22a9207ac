#!/usr/bin/env python3
"""Draws the program icon, a 32x32 pixel-art corridor in one-point perspective with a door at its end, and
writes it enlarged nearest-neighbour (as the game shows its frame) to dist/icons/tarsk-N.png for N = 32, 64,
128 and 256, and those four pictures as the Windows icon dist/icons/tarsk.ico (PNG entries, as Windows
takes them since Vista). Python's standard library only; the files are committed, so the build never needs
this script.

    dist/make_icon.py
"""
import os
import struct
import zlib

SIZE = 32
SCALES = (1, 2, 4, 8)

CEILING = (0x30, 0x30, 0x38)
FLOOR = (0x48, 0x40, 0x38)
BRICK = (0x9C, 0x3C, 0x28)
BRICK_DARK = (0x6C, 0x28, 0x1C)
MORTAR = (0x28, 0x20, 0x1C)
DOOR = (0x8C, 0x68, 0x30)
DOOR_FRAME = (0xC8, 0xA0, 0x50)
HANDLE = (0xF0, 0xE0, 0x70)
OUTLINE = (0x10, 0x10, 0x10)

NEAR = 1       # the corridor's mouth: columns and rows NEAR..SIZE-1-NEAR
FAR_LO = 11    # the far wall (the door): columns and rows FAR_LO..FAR_HI
FAR_HI = 20


def corridor_pixel(x, y):
    """The colour of pixel (x, y) of the 32x32 picture."""
    if x < NEAR or y < NEAR or x > SIZE - 1 - NEAR or y > SIZE - 1 - NEAR:
        return OUTLINE
    if FAR_LO <= x <= FAR_HI and FAR_LO <= y <= FAR_HI:
        if x in (FAR_LO, FAR_HI) or y == FAR_LO:
            return DOOR_FRAME
        if x == FAR_HI - 2 and y == (FAR_LO + FAR_HI) // 2 + 1:
            return HANDLE
        if x == (FAR_LO + FAR_HI) // 2 or x == (FAR_LO + FAR_HI) // 2 + 1:
            return DOOR_FRAME if y % 3 == 0 else DOOR
        return DOOR
    # Distance from the centre along each axis decides the surface: the larger one wins.
    cx = x - (SIZE - 1) / 2
    cy = y - (SIZE - 1) / 2
    if abs(cy) > abs(cx):
        return CEILING if cy < 0 else FLOOR
    # A side wall. depth runs 0 at the mouth to 1 at the far wall; brick rows follow the perspective.
    half_far = (FAR_HI - FAR_LO) / 2
    half_near = (SIZE - 1) / 2 - NEAR
    depth = (half_near - abs(cx)) / (half_near - half_far)
    height = half_near + (half_far - half_near) * depth  # half the wall's height at this column
    v = (cy / height + 1) * 4  # 8 brick rows from top to bottom
    row = int(v)
    if v - row < 0.18 or (v - row) > 0.92:
        return MORTAR
    u = depth * 6 + (0.5 if row % 2 else 0)  # 6 bricks along the wall, staggered rows
    if u - int(u) < 0.12:
        return MORTAR
    return BRICK if (row + int(u)) % 3 else BRICK_DARK


def png(width, height, rows):
    """A truecolour 8-bit PNG of the given rows (each a bytes of RGB triples)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(pngs):
    """A Windows icon file of the given (size, PNG bytes) pictures, each entry the PNG itself."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries = b""
    for size, data in pngs:
        # A side of 256 is written as 0; 32 bits per pixel, one plane.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + entries + b"".join(data for _, data in pngs)


def main():
    picture = [[corridor_pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(folder, exist_ok=True)
    pngs = []
    for scale in SCALES:
        rows = []
        for y in range(SIZE * scale):
            line = picture[y // scale]
            rows.append(b"".join(bytes(line[x // scale]) for x in range(SIZE * scale)))
        path = os.path.join(folder, "tarsk-%d.png" % (SIZE * scale))
        pngs.append((SIZE * scale, png(SIZE * scale, SIZE * scale, rows)))
        with open(path, "wb") as out:
            out.write(pngs[-1][1])
        print(path)
    path = os.path.join(folder, "tarsk.ico")
    with open(path, "wb") as out:
        out.write(ico(pngs))
    print(path)


if __name__ == "__main__":
    main()
