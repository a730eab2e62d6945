#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Print the metrics of a stored bitmap font (.gsf) and check its layout.

usage: dump_gsf.py FILE.gsf [--png OUT.png] [--sample OUT.png TEXT]

Reads the file the way the program's loader does (BMP, CharWidth,
CharHeight, N rectangles, ignored count, 256 widths), prints the metrics,
and reports every inconsistency it finds: rectangles that do not follow
the cell packing, ink outside a glyph's cell, pixels that are not grey or
whose fourth byte is set. Exit status 1 when anything is wrong.
--png writes the glyph atlas (top row first); --sample draws TEXT with the
font's own widths and rectangles, as the HUD does, for a visual check.
"""

import struct
import sys

ATLAS = 256


class GsfError(Exception):
    pass


def parse(data):
    if len(data) < 54 or data[:2] != b"BM":
        raise GsfError("not a BMP glyph picture")
    (bi_size, width, height, planes, bpp, compression, size_image,
     _, _, clr_used, _) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    if bi_size < 40 or planes != 1 or bpp != 32 or compression != 0:
        raise GsfError(f"unsupported BMP (size {bi_size}, bpp {bpp}, compression {compression})")
    if width <= 0 or height == 0:
        raise GsfError("bad BMP dimensions")
    stride = width * 4
    if size_image == 0:
        size_image = stride * abs(height)
    pixels_at = 14 + bi_size + 4 * clr_used
    end = pixels_at + size_image
    if end + 12 > len(data):
        raise GsfError("file ends inside the glyph picture")
    rows = []
    for r in range(abs(height)):
        off = pixels_at + r * stride
        rows.append(data[off:off + stride])
    if height > 0:  # bottom-up
        rows.reverse()
    char_width, char_height, n = struct.unpack_from("<iii", data, end)
    pos = end + 12
    if n < 0 or pos + 16 * n + 4 + 4 * 256 > len(data):
        raise GsfError(f"bad rectangle count {n} for a file of {len(data)} bytes")
    rects = [struct.unpack_from("<4f", data, pos + 16 * i) for i in range(n)]
    pos += 16 * n
    (width_count,) = struct.unpack_from("<i", data, pos)
    pos += 4
    widths = list(struct.unpack_from("<256i", data, pos))
    pos += 4 * 256
    return dict(bmp_header=(width, height, bpp, size_image, clr_used), rows=rows,
                char_width=char_width, char_height=char_height, n=n, rects=rects,
                width_count=width_count, widths=widths, trailing=len(data) - pos,
                size=len(data))


def grey_at(font, x, y):
    row = font["rows"][y]
    return row[4 * x]


def check(font):
    """Returns a list of problems; empty when the file is consistent."""
    problems = []
    w_img, h_img, bpp, size_image, clr_used = font["bmp_header"]
    if (w_img, abs(h_img), bpp) != (ATLAS, ATLAS, 32) or h_img < 0:
        problems.append(f"picture is {w_img}x{h_img}x{bpp}, want 256x256x32 bottom-up")
        return problems
    if size_image != ATLAS * ATLAS * 4 or clr_used != 0:
        problems.append("biSizeImage must be 262144 with no colour table")
    if font["n"] != 256 or font["width_count"] != 256:
        problems.append(f"N = {font['n']}, width count = {font['width_count']}, want 256")
    if font["trailing"]:
        problems.append(f"{font['trailing']} bytes after the widths")
    for y, row in enumerate(font["rows"]):
        for x in range(ATLAS):
            b, g, r, a = row[4 * x:4 * x + 4]
            if a != 0 or not (b == g == r) or b % 17:
                problems.append(f"pixel ({x},{y}) = {b},{g},{r},{a}: not one of 16 greys with a zero 4th byte")
                break
    widths, rects, ch = font["widths"], font["rects"], font["char_height"]
    for c in range(256):
        glyph = 32 <= c <= 125
        if glyph != (widths[c] > 0):
            problems.append(f"code {c}: width {widths[c]}")
        if not glyph and c < len(rects) and any(rects[c]):
            problems.append(f"code {c}: non-zero rectangle for a code without glyph")
    # Replay the packing and compare rectangles, ink and margins.
    x = y = 0
    covered = set()
    for c in range(32, 126):
        w = widths[c]
        if w <= 0:
            continue
        if x + w + 2 > ATLAS:
            x, y = 0, y + ch
        if y + ch > ATLAS:
            problems.append(f"code {c}: cell below the picture")
            break
        want = ((x + 1.05) / ATLAS, (ATLAS - (y + 0.05)) / ATLAS,
                (x + w + 0.95) / ATLAS, (ATLAS - (y + ch - 0.05)) / ATLAS)
        got = rects[c] if c < len(rects) else (0, 0, 0, 0)
        if any(abs(a - b) > 1e-6 for a, b in zip(got, want)):
            problems.append(f"code {c}: rectangle {got} not at cell ({x},{y})")
        for yy in range(y + 1, y + ch - 1):
            for xx in range(x + 1, x + w + 1):
                covered.add((xx, yy))
        x += w + 2
    font["rows_used"] = y // ch + 1 if ch > 0 else 0
    stray = sum(1 for yy in range(ATLAS) for xx in range(ATLAS)
                if grey_at(font, xx, yy) and (xx, yy) not in covered)
    if stray:
        problems.append(f"{stray} lit pixels outside the glyph areas (margins must stay black)")
    return problems


def summary(font):
    w = font["widths"]
    glyphs = [c for c in range(256) if w[c] > 0]
    widest = max(glyphs, key=lambda c: (w[c], -c)) if glyphs else None
    digits = sorted({w[c] for c in range(48, 58)})
    lines = [
        f"file size        {font['size']}",
        f"CharWidth        {font['char_width']}",
        f"CharHeight       {font['char_height']}",
        f"rectangles       {font['n']}",
        f"glyph codes      {glyphs[0] if glyphs else '-'}..{glyphs[-1] if glyphs else '-'} ({len(glyphs)})",
        f"space width      {w[32]}",
        f"digit widths     {digits}",
        f"widest glyph     {chr(widest)!r} {w[widest]}" if widest is not None else "widest glyph     -",
        f"glyph rows used  {font.get('rows_used', '?')}",
    ]
    return "\n".join(lines)


def to_image(font):
    from PIL import Image
    img = Image.new("L", (ATLAS, ATLAS))
    img.putdata([grey_at(font, x, y) for y in range(ATLAS) for x in range(ATLAS)])
    return img


def draw_sample(font, text, scale=3):
    """Lays TEXT out like a left-aligned HUD text: glyph width + 1 per character."""
    from PIL import Image
    atlas = to_image(font)
    w, rects, ch = font["widths"], font["rects"], font["char_height"]
    lines = text.split("\r")
    width = max(sum(w[ord(c)] + 1 for c in line if 32 <= ord(c) < 256) for line in lines) + 2
    out = Image.new("L", (max(width, 1), len(lines) * (ch + 1)))
    for li, line in enumerate(lines):
        x, top = 0, li * (ch + 1)
        for c in line:
            code = ord(c)
            if code >= 256 or w[code] <= 0:
                continue
            if code != 32:
                u0, v0 = rects[code][0], rects[code][1]
                px, py = int(u0 * ATLAS), int(round((1 - v0) * ATLAS))
                out.paste(atlas.crop((px, py, px + w[code], py + ch)), (x, top))
            x += w[code] + 1
    return out.resize((out.width * scale, out.height * scale), Image.NEAREST)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path = argv[1]
    try:
        with open(path, "rb") as f:
            font = parse(f.read())
    except (OSError, GsfError, struct.error) as e:
        print(f"{path}: {e}", file=sys.stderr)
        return 1
    problems = check(font)
    print(summary(font))
    args = argv[2:]
    while args:
        if args[0] == "--png" and len(args) >= 2:
            to_image(font).save(args[1])
            args = args[2:]
        elif args[0] == "--sample" and len(args) >= 3:
            draw_sample(font, args[2]).save(args[1])
            args = args[3:]
        else:
            print(f"bad arguments: {args}", file=sys.stderr)
            return 2
    for p in problems:
        print("PROBLEM:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
