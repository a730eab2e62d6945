#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Plots a star catalogue (starfield.st) as an equirectangular sky chart,
with the colours and point sizes the sky dome uses, for a check by eye.

usage: preview_starfield.py [FILE] [OUT.png]
       (defaults: assets/stars/starfield.st, /tmp/starfield.png)

Right ascension grows to the left as on a sky chart; north is up.
"""

import struct
import sys

from PIL import Image, ImageDraw

W, H = 2048, 1024


def colour(k):
    def lerp(a, b, t):
        return tuple(x + (y - x) * t for x, y in zip(a, b))
    if k < 15:
        return (0.7, 0.8, 1.0)
    if k < 65:
        return lerp((0.7, 0.8, 1.0), (1, 1, 1), (k - 15) / 50)
    if k < 110:
        return lerp((1, 1, 1), (1, 1, 0.7), (k - 65) / 45)
    if k < 185:
        return lerp((1, 1, 0.7), (1, 0.8, 0.7), (k - 110) / 75)
    return (1, 0.8, 0.7)


def main(argv):
    path = argv[1] if len(argv) > 1 else "assets/stars/starfield.st"
    out = argv[2] if len(argv) > 2 else "/tmp/starfield.png"
    data = open(path, "rb").read()
    if len(data) % 6:
        print(f"{path}: {len(data)} bytes is not a whole number of records", file=sys.stderr)
    img = Image.new("RGB", (W, H))
    draw = ImageDraw.Draw(img)
    for i in range(len(data) // 6):
        ra, dec, k, m = struct.unpack_from("<HhBB", data, 6 * i)
        a = 1.0 if m <= 35 else 1.2 ** (3 - m / 10)
        rgb = tuple(round(255 * a * c) for c in colour(k))
        s = 45 - m
        r = (s / 10 if s > 15 else 1.5) / 2 * 1.5
        x = (1 - ra / 36000) * W
        y = (90 - dec / 100) / 180 * H
        draw.ellipse((x - r, y - r, x + r, y + r), fill=rgb)
    img.save(out)
    print(f"{len(data) // 6} stars -> {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
