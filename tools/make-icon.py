#!/usr/bin/env python3
"""Draws the switcher's icon, a glossy blue ball on a transparent background,
as a 300 x 300 PNG with alpha (colour type 6): resources/ball.png.

Only the standard library (zlib, struct); the same run writes the same bytes.
Usage: tools/make-icon.py [OUT.png]
"""
import math
import os
import struct
import sys
import zlib

SIZE = 300
CENTRE = (SIZE - 1) / 2.0
RADIUS = 140.0
SUBSAMPLES = 4  # per axis, at the rim only

BASE = (24, 86, 214)      # the ball's blue
SHADOW = (6, 22, 78)      # its unlit side
LIGHT = (-0.45, -0.6, 0.66)  # towards the upper left, in front


def normalised(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


LIGHT = normalised(LIGHT)
HALF = normalised((LIGHT[0], LIGHT[1], LIGHT[2] + 1.0))  # between light and viewer


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def shade(x, y):
    """Colour of the ball at (x, y) inside it, as floats 0..255."""
    nx = (x - CENTRE) / RADIUS
    ny = (y - CENTRE) / RADIUS
    nz = math.sqrt(max(0.0, 1.0 - nx * nx - ny * ny))
    diffuse = max(0.0, nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2])
    colour = mix(SHADOW, BASE, 0.15 + 0.85 * diffuse)

    # Light bouncing back from below brightens the lower rim a little.
    rim = max(0.0, ny) * (1.0 - nz) ** 2
    colour = mix(colour, (90, 160, 255), 0.5 * rim)

    # The sharp specular spot of a polished surface.
    spec = max(0.0, nx * HALF[0] + ny * HALF[1] + nz * HALF[2]) ** 60
    colour = mix(colour, (255, 255, 255), min(1.0, spec * 1.1))

    # The gloss: a soft window reflection across the upper part of the ball.
    gx = nx / 0.62
    gy = (ny + 0.48) / 0.40
    g = gx * gx + gy * gy
    if g < 1.0:
        fade = (1.0 - g) ** 0.7 * max(0.0, min(1.0, (0.35 - ny) / 0.6))
        colour = mix(colour, (255, 255, 255), 0.62 * fade)
    return colour


def coverage_and_colour(px, py):
    """Alpha 0..1 and colour of one pixel; the rim is supersampled."""
    d = math.hypot(px - CENTRE, py - CENTRE)
    if d > RADIUS + 1.0:
        return 0.0, (0, 0, 0)
    if d < RADIUS - 1.0:
        return 1.0, shade(px, py)
    inside = 0
    total = [0.0, 0.0, 0.0]
    n = SUBSAMPLES
    for sy in range(n):
        for sx in range(n):
            x = px - 0.5 + (sx + 0.5) / n
            y = py - 0.5 + (sy + 0.5) / n
            if math.hypot(x - CENTRE, y - CENTRE) <= RADIUS:
                inside += 1
                c = shade(x, y)
                for i in range(3):
                    total[i] += c[i]
    if inside == 0:
        return 0.0, (0, 0, 0)
    return inside / (n * n), tuple(t / inside for t in total)


def clamp_byte(v):
    return max(0, min(255, int(round(v))))


def image_rows():
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            alpha, colour = coverage_and_colour(x, y)
            a = clamp_byte(alpha * 255)
            if a == 0:
                row += b"\0\0\0\0"  # one colour for all transparent pixels: compresses best
            else:
                row += bytes(clamp_byte(c) for c in colour) + bytes((a,))
        rows.append(bytes(row))
    return rows


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(rows, bpp=4):
    """Each row with the filter type whose output has the smallest sum of
    absolute values (the usual adaptive choice)."""
    out = bytearray()
    previous = bytes(len(rows[0]))
    for row in rows:
        candidates = []
        for kind in range(5):
            f = bytearray(len(row))
            for i, v in enumerate(row):
                left = row[i - bpp] if i >= bpp else 0
                up = previous[i]
                upleft = previous[i - bpp] if i >= bpp else 0
                if kind == 0:
                    pred = 0
                elif kind == 1:
                    pred = left
                elif kind == 2:
                    pred = up
                elif kind == 3:
                    pred = (left + up) // 2
                else:
                    pred = paeth(left, up, upleft)
                f[i] = (v - pred) & 0xFF
            cost = sum(b if b < 128 else 256 - b for b in f)
            candidates.append((cost, kind, f))
        cost, kind, f = min(candidates, key=lambda c: (c[0], c[1]))
        out.append(kind)
        out += f
        previous = row
    return bytes(out)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8 bits, RGBA, no interlace
    data = zlib.compress(filtered(image_rows()), 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "ball.png")
    data = png()
    with open(out, "wb") as f:
        f.write(data)
    print("%s: %d bytes, %d x %d RGBA" % (os.path.normpath(out), len(data), SIZE, SIZE))


if __name__ == "__main__":
    main()
