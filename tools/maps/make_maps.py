#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Builds the globe's day and night maps from the public-domain NASA imagery
in Debian's xplanet-images.

usage: make_maps.py SRC_DIR OUT_DIR

SRC_DIR holds earth.jpg and night.jpg (2048 x 1024, equirectangular,
longitude -180 at the left edge). OUT_DIR receives day.jpg and night.jpg:
1024 x 512 baseline JPEG, longitude 0 at the left edge growing eastward,
north up, as the globe's texture mapping expects; and day_2x.jpg and
night_2x.jpg, the same at the sources' full 2048 x 1024, for views that
magnify the globe.

The output depends only on the inputs and the Pillow/libjpeg build, so
reruns on the same system are byte-identical.
"""

import os
import sys

import numpy as np
from PIL import Image

WIDTH, HEIGHT = 1024, 512
QUALITY = 90

# The renderer shows the night map through a gamma of 0.65, i.e. each
# channel v becomes 255 * (v / 255) ** (1 / 0.65), which crushes the faint
# city lights. Storing gain * v lifted by the inverse curve brings them back
# at `NIGHT_GAIN` times their source brightness once that gamma is applied;
# values at or below `NIGHT_FLOOR` are JPEG noise on the dark ocean and stay
# black.
RUNTIME_GAMMA = 0.65
NIGHT_GAIN = 2.5
NIGHT_FLOOR = 1.0


def load_equirect(path, factor):
    img = Image.open(path).convert("RGB")
    if img.size != (2 * WIDTH, 2 * HEIGHT):
        img = img.resize((2 * WIDTH, 2 * HEIGHT), Image.LANCZOS)
    # A 2x2 box average halves the size without ringing around the lights.
    if factor == 1:
        img = img.reduce(2)
    a = np.asarray(img, dtype=np.float64)
    # The source starts at longitude -180; move longitude 0 to the left edge.
    return np.roll(a, -a.shape[1] // 2, axis=1)


def night_curve(a):
    lifted = np.clip((a - NIGHT_FLOOR) * NIGHT_GAIN / 255.0, 0.0, 1.0)
    return 255.0 * lifted ** RUNTIME_GAMMA


def save_jpeg(a, path):
    img = Image.fromarray(np.clip(np.rint(a), 0, 255).astype(np.uint8), "RGB")
    # Full-resolution chroma keeps the colour of single-pixel lights and
    # coastlines; no progressive mode, no optimised tables: plain baseline.
    img.save(path, "JPEG", quality=QUALITY, subsampling=0, progressive=False, optimize=False)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src, out = argv[1], argv[2]
    os.makedirs(out, exist_ok=True)
    for factor, suffix in ((1, ""), (2, "_2x")):
        save_jpeg(load_equirect(os.path.join(src, "earth.jpg"), factor), os.path.join(out, f"day{suffix}.jpg"))
        save_jpeg(night_curve(load_equirect(os.path.join(src, "night.jpg"), factor)),
                  os.path.join(out, f"night{suffix}.jpg"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
