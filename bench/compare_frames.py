#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares two recorded frames (8-bit RGB or RGBA PNG, as --record writes them).

Prints the largest channel difference, the mean difference and how many pixels differ by more
than the tolerance, optionally writes a difference picture (differences amplified, so a change
is easy to see), and exits 0 when the frames match: at most --max-share of the pixels differ by
more than --tolerance in some channel. Only the Python standard library is used.

    compare_frames.py before.png after.png [--tolerance 8] [--max-share 0.001] [--diff out.png]
"""
import argparse
import json
import struct
import sys
import zlib


class PngError(Exception):
    pass


def read_png(path):
    """Returns (width, height, channels, rows) with rows a list of bytes, one per image row."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise PngError(f"{path}: not a PNG file")
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise PngError(f"{path}: truncated chunk")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if not header:
        raise PngError(f"{path}: no header")
    width, height, depth, color, _, _, interlace = header
    channels = {2: 3, 6: 4, 0: 1, 4: 2}.get(color)
    if depth != 8 or channels is None or interlace:
        raise PngError(f"{path}: only 8-bit, non-interlaced grey/RGB/RGBA pictures are read")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    if len(raw) < (stride + 1) * height:
        raise PngError(f"{path}: pixel data too short")
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        bpp = channels
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        elif kind != 0:
            raise PngError(f"{path}: unknown row filter {kind}")
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def write_png(path, width, height, rows):
    """Writes 8-bit RGB rows (bytes of width * 3 each)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def compare(a_path, b_path, tolerance, diff_path=None):
    wa, ha, ca, ra = read_png(a_path)
    wb, hb, cb, rb = read_png(b_path)
    if (wa, ha) != (wb, hb):
        raise PngError(f"sizes differ: {wa}x{ha} and {wb}x{hb}")
    # Compare colour only: an alpha channel, if any, is not part of what is seen.
    use = min(ca, cb, 3)
    worst, total, over, diff_rows = 0, 0, 0, []
    for y in range(ha):
        row_a, row_b = ra[y], rb[y]
        out = bytearray(wa * 3) if diff_path else None
        if row_a == row_b and ca == cb:
            if out is not None:
                diff_rows.append(bytes(out))
            continue
        for x in range(wa):
            pa, pb = x * ca, x * cb
            d = max(abs(row_a[pa + c] - row_b[pb + c]) for c in range(use))
            if d:
                total += d
                worst = max(worst, d)
                if d > tolerance:
                    over += 1
                if out is not None:
                    # Red for any difference, brighter the larger; over tolerance also green.
                    out[x * 3] = min(255, 64 + d * 8)
                    out[x * 3 + 1] = 255 if d > tolerance else 0
        if out is not None:
            diff_rows.append(bytes(out))
    if diff_path:
        write_png(diff_path, wa, ha, diff_rows)
    pixels = wa * ha
    return {"width": wa, "height": ha, "max": worst, "mean": total / pixels, "over": over,
            "share": over / pixels}


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("--tolerance", type=int, default=8, help="largest channel difference that counts as equal")
    ap.add_argument("--max-share", type=float, default=0.001, help="share of pixels allowed over the tolerance")
    ap.add_argument("--diff", help="write a picture of the differences here")
    ap.add_argument("--json", action="store_true", help="print the figures as JSON")
    args = ap.parse_args(argv)
    try:
        r = compare(args.before, args.after, args.tolerance, args.diff)
    except (OSError, PngError, zlib.error) as e:
        print(f"compare_frames: {e}", file=sys.stderr)
        return 2
    r["match"] = r["share"] <= args.max_share
    if args.json:
        print(json.dumps(r))
    else:
        print(f"{args.after}: max diff {r['max']}, mean {r['mean']:.4f}, "
              f"{r['over']} pixels ({100 * r['share']:.3f} %) over {args.tolerance}: "
              f"{'match' if r['match'] else 'DIFFERENT'}")
    return 0 if r["match"] else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
