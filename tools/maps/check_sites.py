#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Marks the 21 tour sites on copies of the day and night maps, to check by
eye that each dot sits on its place (longitude 0 at the left edge, east
positive, north up).

usage: check_sites.py [MAP_DIR] [OUT_DIR]   (defaults: assets/maps, /tmp)

Writes OUT_DIR/sites_day.png, OUT_DIR/sites_night.png (the night map as the
globe shows it, after the renderer's gamma of 0.65) and prints each site's
pixel position and the night map's brightness statistics.
"""

import os
import sys

import numpy as np
from PIL import Image, ImageDraw

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures"))
import pictures  # noqa: E402  the one list of sites

# Name, latitude (north positive), longitude (east positive).
SITES = [(s.name, s.latitude, s.longitude) for s in pictures.SITES]

RUNTIME_GAMMA = 0.65


def site_xy(lat, lon, w, h):
    return (lon / 360.0 * w) % w, (90.0 - lat) / 180.0 * h


def mark(img, scale):
    big = img.resize((img.width * scale, img.height * scale), Image.NEAREST)
    draw = ImageDraw.Draw(big)
    for i, (name, lat, lon) in enumerate(SITES):
        x, y = site_xy(lat, lon, img.width, img.height)
        x, y = x * scale, y * scale
        draw.ellipse((x - 3, y - 3, x + 3, y + 3), outline=(255, 0, 0), width=2)
        draw.text((x + 5, y - 5), str(i), fill=(255, 64, 64))
    return big


def main(argv):
    map_dir = argv[1] if len(argv) > 1 else "assets/maps"
    out_dir = argv[2] if len(argv) > 2 else "/tmp"
    day = Image.open(os.path.join(map_dir, "day.jpg")).convert("RGB")
    night = Image.open(os.path.join(map_dir, "night.jpg")).convert("RGB")
    for name, img in (("day", day), ("night", night)):
        info = Image.open(os.path.join(map_dir, f"{name}.jpg"))
        print(f"{name}.jpg: {info.size} {info.mode} progressive={bool(info.info.get('progressive'))}")
    shown = np.asarray(night, dtype=np.float64) / 255.0
    shown = (255.0 * shown ** (1.0 / RUNTIME_GAMMA)).round().astype(np.uint8)
    peak = shown.max(axis=2)
    print("night as shown: median %.0f, 99th pct %.0f, pixels >= 64: %.2f%%"
          % (np.median(peak), np.percentile(peak, 99), 100.0 * (peak >= 64).mean()))
    for i, (name, lat, lon) in enumerate(SITES):
        x, y = site_xy(lat, lon, day.width, day.height)
        print(f"{i:2d} {name:26s} x={x:7.1f} y={y:6.1f}")
    mark(day, 2).save(os.path.join(out_dir, "sites_day.png"))
    mark(Image.fromarray(shown, "RGB"), 2).save(os.path.join(out_dir, "sites_night.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
