# SPDX-License-Identifier: MIT
"""Writes damaged copies of built-in assets for the fault-test build of the program.

usage: make_junk_assets.py SOURCE_DIR OUT_DIR
"""
import os
import random
import sys

src, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)


def read(rel):
    with open(os.path.join(src, rel), "rb") as f:
        return f.read()


def write(name, data):
    path = os.path.join(out, name)
    # Rewritten only when different, so the program is not relinked at every configure.
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, "wb") as f:
        f.write(data)


rng = random.Random(1467)
junk = bytes(rng.randrange(256) for _ in range(4096))
day = read("assets/maps/day.jpg")
font = read("assets/fonts/font_detail.gsf")
stars = read("assets/stars/starfield.st")
write("junk.bin", junk)                                    # TIME_FONT, Night: random bytes
write("day_cut.jpg", day[: len(day) * 9 // 10])            # Day: a JPEG that lost its last tenth
write("detail_font_cut.gsf", font[: len(font) - 100])      # DETAIL_FONT: its width table cut short
write("starfield_shifted.st", stars[1:])                   # STAR_FIELD: one byte lost at the start
