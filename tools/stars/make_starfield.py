#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Builds the sky's star catalogue (starfield.st) from the Bright Star
Catalogue and Hipparcos colour indices.

usage: make_starfield.py BSC STARS_JSON OUT [--keep-brighter]

BSC         xplanet's copy of the Yale Bright Star Catalogue, 5th ed.
            (lines "Dec RA(hours) Vmag "name" HR HD SAO").
STARS_JSON  d3-celestial's data/stars.8.json (Hipparcos stars to V 8.0
            with B-V), used only for the colour index.
OUT         the catalogue: 6-byte little-endian records
            u16 RA in 0.01 deg, s16 Dec in 0.01 deg,
            u8 colour = B-V x 100 + 50 (clamped to 0..255),
            u8 magnitude = V x 10,
            sorted by magnitude byte, then colour byte (then RA, Dec so the
            order never depends on the input order).

Positions and magnitudes come from the BSC; each star takes the B-V of the
Hipparcos star that lies within 0.1 deg of it and best matches its
magnitude. Stars without such a match get B-V 0.00 (white). Values are
rounded half to even on their exact decimal values.

The magnitude byte cannot go below 0, so stars brighter than V -0.05 (only
Sirius and Canopus) are left out; --keep-brighter keeps them at magnitude
byte 0 instead.
"""

import json
import re
import struct
import sys
from decimal import Decimal, ROUND_HALF_EVEN

import numpy as np

MATCH_RADIUS_DEG = 0.1
LINE = re.compile(r'^\s*(\S+)\s+(\S+)\s+(\S+)\s+"(.{10})"\s+(\d+)\s+(\d+)\s+(\d+)\s*$')


def round_even(value):
    return int(value.to_integral_value(rounding=ROUND_HALF_EVEN))


def read_bsc(path):
    stars = []
    with open(path, encoding="latin-1") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            m = LINE.match(line)
            if not m:
                raise ValueError(f"{path}:{number}: unreadable line: {line.rstrip()!r}")
            dec, ra_h, mag = Decimal(m[1]), Decimal(m[2]), Decimal(m[3])
            if not (-90 <= dec <= 90 and 0 <= ra_h < 24):
                raise ValueError(f"{path}:{number}: position out of range")
            stars.append(dict(dec=dec, ra=ra_h * 15, mag=mag, name=m[4].strip(), hr=int(m[5])))
    return stars


def read_hipparcos(path):
    with open(path, encoding="utf-8") as f:
        features = json.load(f)["features"]
    rows = []
    for feat in features:
        bv = str(feat["properties"].get("bv", "")).strip()
        if not bv:
            continue
        lon, lat = feat["geometry"]["coordinates"]
        rows.append((float(lat), float(lon) % 360.0, float(feat["properties"]["mag"]), bv, feat["id"]))
    rows.sort(key=lambda r: (r[0], r[1], r[4]))
    dec = np.array([r[0] for r in rows])
    ra = np.array([r[1] for r in rows])
    return dict(dec=dec, ra=ra, mag=np.array([r[2] for r in rows]),
                bv=[r[3] for r in rows], hip=[r[4] for r in rows])


def unit(ra_deg, dec_deg):
    a, d = np.radians(ra_deg), np.radians(dec_deg)
    return np.stack([np.cos(d) * np.cos(a), np.cos(d) * np.sin(a), np.sin(d)], axis=-1)


def match_colour(star, hip):
    """B-V string of the best Hipparcos counterpart, or None."""
    dec = float(star["dec"])
    lo = np.searchsorted(hip["dec"], dec - MATCH_RADIUS_DEG, side="left")
    hi = np.searchsorted(hip["dec"], dec + MATCH_RADIUS_DEG, side="right")
    if lo >= hi:
        return None
    cand = np.arange(lo, hi)
    cosang = unit(hip["ra"][cand], hip["dec"][cand]) @ unit(float(star["ra"]), dec)
    sep = np.degrees(np.arccos(np.clip(cosang, -1.0, 1.0)))
    near = sep <= MATCH_RADIUS_DEG
    if not near.any():
        return None
    cand, sep = cand[near], sep[near]
    # Components of a double lie arcseconds apart; the magnitude tells them
    # apart, so a 0.1 mag mismatch weighs like a 0.01 deg offset.
    score = sep / 0.01 + np.abs(hip["mag"][cand] - float(star["mag"])) / 0.1
    return hip["bv"][int(cand[int(np.argmin(score))])]


def encode(stars, hip, keep_brighter):
    records, dropped, unmatched = [], [], []
    for s in stars:
        mag = round_even(s["mag"] * 10)
        if mag < 0:
            if not keep_brighter:
                dropped.append(s)
                continue
            mag = 0
        if mag > 255:
            raise ValueError(f"HR {s['hr']}: magnitude {s['mag']} does not fit a byte")
        ra = round_even(s["ra"] * 100) % 36000
        dec = round_even(s["dec"] * 100)
        bv = match_colour(s, hip)
        if bv is None:
            unmatched.append(s)
            colour = 50
        else:
            colour = min(255, max(0, round_even(Decimal(bv) * 100) + 50))
        records.append((mag, colour, ra, dec))
    records.sort()
    return records, dropped, unmatched


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    flags = [a for a in argv[1:] if a.startswith("--")]
    if len(args) != 3 or any(f != "--keep-brighter" for f in flags):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    stars = read_bsc(args[0])
    hip = read_hipparcos(args[1])
    records, dropped, unmatched = encode(stars, hip, "--keep-brighter" in flags)
    with open(args[2], "wb") as f:
        for mag, colour, ra, dec in records:
            f.write(struct.pack("<HhBB", ra, dec, colour, mag))

    ras = [r[2] for r in records]
    decs = [r[3] for r in records]
    cols = [r[1] for r in records]
    mags = [r[0] for r in records]
    print(f"BSC stars read       {len(stars)}")
    print(f"records written      {len(records)} ({6 * len(records)} bytes)")
    print("left out (V < -0.05) " + (", ".join(f"{s['name'] or 'HR ' + str(s['hr'])} V {s['mag']}" for s in dropped) or "none"))
    print(f"no colour match      {len(unmatched)} (given B-V 0.00)")
    print(f"RA                   {min(ras) / 100:.2f} .. {max(ras) / 100:.2f}")
    print(f"Dec                  {min(decs) / 100:+.2f} .. {max(decs) / 100:+.2f}")
    print(f"colour byte          {min(cols)} .. {max(cols)} ({sum(c == 255 for c in cols)} clamped at 255)")
    print(f"magnitude byte       {min(mags)} .. {max(mags)}")
    print(f"drawn above 1.5 px   {sum(1 for m in mags if round(45 - m) > 15)}")
    print("first record         RA %.2f Dec %+.2f colour %d magnitude %d"
          % (records[0][2] / 100, records[0][3] / 100, records[0][1], records[0][0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
