#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Lays every built picture on one labelled PNG sheet for review; a missing or unreadable
picture becomes a crossed placeholder box so the sheet can be made at any stage."""

from __future__ import annotations

import argparse
import sys
from pathlib import Path

from PIL import Image, ImageDraw

sys.path.insert(0, str(Path(__file__).resolve().parent))
import pictures as pic  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
GAP = 12
LABEL = 18
BACKGROUND = (24, 26, 32)
LABEL_COLOUR = (220, 222, 228)


def loadOrPlaceholder(path: Path, size: tuple[int, int]) -> tuple[Image.Image, bool]:
    try:
        with Image.open(path) as image:
            image.load()
            if image.size == size:
                return image.convert("RGB"), True
            # A wrong size is shown scaled, marked below as a fault.
            return image.convert("RGB").resize(size), False
    except Exception:  # missing file or bytes PIL cannot read
        box = Image.new("RGB", size, (60, 60, 66))
        draw = ImageDraw.Draw(box)
        draw.rectangle([0, 0, size[0] - 1, size[1] - 1], outline=(150, 90, 90))
        draw.line([(0, 0), (size[0] - 1, size[1] - 1)], fill=(150, 90, 90))
        draw.line([(0, size[1] - 1), (size[0] - 1, 0)], fill=(150, 90, 90))
        return box, False


def build(assets: Path, output: Path, scale: int = 1) -> int:
    """Writes the sheet and returns how many pictures were missing or of the wrong size."""
    font = pic.loadFont("DejaVuSans.ttf", 12)
    cols = 7
    cell = 256 + GAP
    iconCell = 64 + GAP
    width = GAP + cols * cell
    sitesHeight = 3 * (256 + LABEL + GAP)
    iconsHeight = 2 * (64 + LABEL + GAP)
    brandHeight = 256 + LABEL + GAP
    height = GAP + sitesHeight + iconsHeight + brandHeight
    sheet = Image.new("RGB", (width, height), BACKGROUND)
    draw = ImageDraw.Draw(sheet)
    faults = 0

    def place(path: Path, size: tuple[int, int], x: int, y: int, label: str) -> None:
        nonlocal faults
        image, ok = loadOrPlaceholder(path, size)
        faults += 0 if ok else 1
        sheet.paste(image, (x, y))
        colour = LABEL_COLOUR if ok else (240, 120, 110)
        # Small cells have no room for the suffix; their red label says it.
        suffix = "" if ok or size[0] < 120 else " (missing/bad)"
        draw.text((x, y + size[1] + 3), label + suffix, font=font, fill=colour)

    y = GAP
    for index, site in enumerate(pic.SITES):
        row, col = divmod(index, cols)
        place(assets / "pictures/sites" / f"{site.material}.jpg", (256, 256),
              GAP + col * cell, y + row * (256 + LABEL + GAP), f"{index} {site.material}")
    y += sitesHeight
    perRow = 11
    for index, site in enumerate(pic.SITES):
        row, col = divmod(index, perRow)
        place(assets / "pictures/icons" / f"{site.material}.jpg", (64, 64),
              GAP + col * (iconCell + 60), y + row * (64 + LABEL + GAP), f"{index} {site.material}")
    y += iconsHeight
    x = GAP
    for name, size in (("velmora.jpg", (256, 128)), ("preview.jpg", (170, 129)),
                       ("dialog.jpg", (120, 184))):
        place(assets / "pictures" / name, size, x, y, name)
        x += size[0] + 2 * GAP
    place(assets / "icon/velmora3d.png", (256, 256), x, y, "velmora3d.png")
    if scale != 1:
        sheet = sheet.resize((width * scale, height * scale), Image.Resampling.NEAREST)
    output.parent.mkdir(parents=True, exist_ok=True)
    sheet.save(output, "PNG", optimize=False)
    return faults


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", type=Path, default=REPO / "assets")
    parser.add_argument("--out", type=Path, default=REPO / "assets/preview/contact-sheet.png")
    args = parser.parse_args(argv)
    faults = build(args.assets, args.out)
    if faults:
        print(f"contact sheet: {faults} picture(s) missing or of the wrong size", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
