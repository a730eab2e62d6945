#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Detail of the Earth as drawn: the mean absolute Laplacian of the grey levels well inside the
globe's disc, in the first frame of a recording at a fixed moment, at each size.

A map magnified past one texel per pixel shows as blur: its Laplacian falls with the
magnification, so a frame at 3840x2160 drawn from the same 1x map as one at 1920x1080 scores less
than half as much. The disc is the globe's as the show lays it out (centred, its radius
kDiscRadius of the width); "well inside" keeps kInner of that radius, away from the limb's edge
and the sky. Only the Python standard library is used.

    map_detail.py BINARY [BINARY ...] [--sizes 1920x1080,3840x2160] [--utc 2026-03-20T19:44:00Z]
                  [--keep DIR] [--json OUT]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_frames import read_png  # noqa: E402

# The globe's radius on screen over the view's width, for the show's camera and focal length
# (the globe is 0.444 widths across).
kDiscRadius = 0.2220
kInner = 0.8


def grey_rows(path):
    w, h, ch, rows = read_png(path)
    out = []
    for row in rows:
        out.append([(row[i] + row[i + 1] + row[i + 2]) / 3.0 for i in range(0, w * ch, ch)])
    return w, h, out


def detail(path):
    w, h, g = grey_rows(path)
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    r = kDiscRadius * w * kInner
    total, n = 0.0, 0
    for y in range(max(1, int(cy - r)), min(h - 1, int(cy + r) + 1)):
        up, row, down = g[y - 1], g[y], g[y + 1]
        dy2 = (y - cy) ** 2
        for x in range(max(1, int(cx - r)), min(w - 1, int(cx + r) + 1)):
            if (x - cx) ** 2 + dy2 > r * r:
                continue
            total += abs(up[x] + down[x] + row[x - 1] + row[x + 1] - 4 * row[x])
            n += 1
    return total / n


def record(binary, size, utc, out):
    os.makedirs(out, exist_ok=True)
    subprocess.run([binary, "--record", out, "--size", size, "--frames", "1", "--every", "1", "--start-utc", utc],
                   check=True, stdout=subprocess.DEVNULL)
    frames = sorted(f for f in os.listdir(out) if f.endswith(".png"))
    if not frames:
        raise RuntimeError("%s wrote no frame at %s" % (binary, size))
    return os.path.join(out, frames[0])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("binaries", nargs="+")
    ap.add_argument("--sizes", default="1920x1080,3840x2160")
    ap.add_argument("--utc", default="2026-03-20T19:44:00Z")
    ap.add_argument("--keep", help="keep the frames here (BINARY-INDEX/SIZE/frame-*.png)")
    ap.add_argument("--json", help="write the figures here")
    args = ap.parse_args()
    scratch = args.keep or tempfile.mkdtemp(prefix="velmora-map-detail-")
    results = []
    for i, binary in enumerate(args.binaries):
        for size in args.sizes.split(","):
            frame = record(binary, size, args.utc, os.path.join(scratch, "%d" % i, size))
            results.append({"binary": binary, "size": size, "utc": args.utc, "detail": detail(frame), "frame": frame})
            print("%-40s %-10s detail %.3f" % (binary, size, results[-1]["detail"]))
    if len(args.binaries) > 1:
        for size in args.sizes.split(","):
            first = [r for r in results if r["size"] == size]
            for r in first[1:]:
                print("%-10s %s / %s: %.2fx" % (size, r["binary"], first[0]["binary"], r["detail"] / first[0]["detail"]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
