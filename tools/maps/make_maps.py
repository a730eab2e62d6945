#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Builds the globe's day and night maps from the public-domain NASA imagery
in Debian's xplanet-images.

usage: make_maps.py SRC_DIR OUT_DIR [DETAIL_JPG]

SRC_DIR holds earth.jpg and night.jpg (2048 x 1024, equirectangular,
longitude -180 at the left edge). OUT_DIR receives day.jpg and night.jpg:
1024 x 512 baseline JPEG, longitude 0 at the left edge growing eastward,
north up, as the globe's texture mapping expects; and day_2x.jpg and
night_2x.jpg, the same at the sources' full 2048 x 1024, for views that
magnify the globe.

DETAIL_JPG, when given, is a 4096 x 2048 day map laid out like earth.jpg;
OUT_DIR then also receives day_4x.jpg: earth.jpg doubled, with the finest
octave of DETAIL_JPG's detail added where the two maps agree in colour
(see add_detail), so that it keeps the look of the other day maps.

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


# The 4x day map's extra detail is taken only where the detail map, its colours fitted to ours,
# lies within DETAIL_AGREE of our map (RGB distance, averaged over 5 x 5 texels), fading out by
# DETAIL_DIFFER: its snow cover, sea floor and desert tones must not print their edges on our
# land and ocean.
DETAIL_AGREE = 40.0
DETAIL_DIFFER = 100.0


def reduce2(a):
    return 0.25 * (a[0::2, 0::2] + a[1::2, 0::2] + a[0::2, 1::2] + a[1::2, 1::2])


def double(a):
    """Linear doubling with texel centres aligned, wrapping in longitude, clamped at the poles."""
    h = np.empty((a.shape[0], 2 * a.shape[1]) + a.shape[2:])
    h[:, 0::2] = 0.75 * a + 0.25 * np.roll(a, 1, axis=1)
    h[:, 1::2] = 0.75 * a + 0.25 * np.roll(a, -1, axis=1)
    v = np.empty((2 * a.shape[0],) + h.shape[1:])
    v[0::2] = 0.75 * h + 0.25 * np.concatenate([h[:1], h[:-1]], axis=0)
    v[1::2] = 0.75 * h + 0.25 * np.concatenate([h[1:], h[-1:]], axis=0)
    return v


def box_mean(a, k):
    """Mean over (2k + 1)^2 texels, wrapping in longitude, clamped at the poles."""
    p = np.pad(np.pad(a, ((k, k), (0, 0)), mode="edge"), ((0, 0), (k, k)), mode="wrap")
    c = np.cumsum(np.cumsum(np.pad(p, ((1, 0), (1, 0))), axis=0), axis=1)
    n = 2 * k + 1
    return (c[n:, n:] - c[:-n, n:] - c[n:, :-n] + c[:-n, :-n]) / (n * n)


def add_detail(ours, finer):
    """ours doubled, plus finer's detail above ours' resolution where the two agree in colour.

    ours is H x W x 3, finer 2H x 2W x 3, both rolled alike. A 2 x 2 average of the result is
    ours but for that detail, so the map keeps our colours, ice and ocean at every scale the
    other levels show."""
    coarse = reduce2(finer)
    fitted = np.empty_like(coarse)
    for c in range(3):
        gain, offset = np.polyfit(coarse[..., c].ravel(), ours[..., c].ravel(), 1)
        fitted[..., c] = gain * coarse[..., c] + offset
    distance = box_mean(np.sqrt(((ours - fitted) ** 2).sum(axis=2)), 2)
    weight = np.clip((DETAIL_DIFFER - distance) / (DETAIL_DIFFER - DETAIL_AGREE), 0.0, 1.0)
    return double(ours) + double(weight)[..., None] * (finer - double(coarse))


def night_curve(a):
    lifted = np.clip((a - NIGHT_FLOOR) * NIGHT_GAIN / 255.0, 0.0, 1.0)
    return 255.0 * lifted ** RUNTIME_GAMMA


def save_jpeg(a, path):
    img = Image.fromarray(np.clip(np.rint(a), 0, 255).astype(np.uint8), "RGB")
    # Full-resolution chroma keeps the colour of single-pixel lights and
    # coastlines; no progressive mode, no optimised tables: plain baseline.
    img.save(path, "JPEG", quality=QUALITY, subsampling=0, progressive=False, optimize=False)


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src, out = argv[1], argv[2]
    os.makedirs(out, exist_ok=True)
    for factor, suffix in ((1, ""), (2, "_2x")):
        save_jpeg(load_equirect(os.path.join(src, "earth.jpg"), factor), os.path.join(out, f"day{suffix}.jpg"))
        save_jpeg(night_curve(load_equirect(os.path.join(src, "night.jpg"), factor)),
                  os.path.join(out, f"night{suffix}.jpg"))
    if len(argv) == 4:
        finer = np.asarray(Image.open(argv[3]).convert("RGB"), dtype=np.float64)
        if finer.shape != (4 * HEIGHT, 4 * WIDTH, 3):
            print(f"{argv[3]}: {finer.shape[1]} x {finer.shape[0]}, not {4 * WIDTH} x {4 * HEIGHT}", file=sys.stderr)
            return 1
        ours = load_equirect(os.path.join(src, "earth.jpg"), 2)
        save_jpeg(add_detail(ours, np.roll(finer, -finer.shape[1] // 2, axis=1)), os.path.join(out, "day_4x.jpg"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
