#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Builds the show's pictures: 21 site pictures and icons, the logo, the preview still, the
settings-dialog picture and the program icon.

Run from anywhere; paths default to the repository this file lives in. Exits with status 1 and
a one-line reason when an input is missing or bad; the picture being made then is not written.
"""

from __future__ import annotations

import argparse
import sys
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw

sys.path.insert(0, str(Path(__file__).resolve().parent))
import pictures as pic  # noqa: E402

REPO = Path(__file__).resolve().parents[2]

SITE_SIZE = 256
ICON_SIZE = 64
STRIP_TOP = 220
NAME_COLOUR = (246, 242, 230, 255)
ACCENT = (226, 190, 110)


def siteBackground(day: pic.EarthMap, site: pic.Site, size: int, latSpan: float,
                   brightness: float) -> np.ndarray:
    """The map around the site, softened, desaturated, darkened and vignetted so the drawing
    in front stays the subject."""
    crop = pic.mapCrop(day, site, size, latSpan)
    image = pic.gaussian(pic.toImage(crop), size / 256 * 2.2)
    rgb = np.asarray(image, dtype=np.float64)
    grey = rgb.mean(axis=2, keepdims=True)
    rgb = grey + (rgb - grey) * 0.7
    t = (np.arange(size) + 0.5) / size - 0.5
    r2 = t[None, :] ** 2 + t[:, None] ** 2
    vignette = 1.0 - 0.55 * np.clip(r2 / 0.5, 0.0, 1.0) ** 1.3
    rgb = rgb * brightness * vignette[..., None]
    # A faint cool cast ties all 21 backgrounds together.
    rgb = rgb * np.array([0.92, 0.97, 1.06]) + np.array([2.0, 4.0, 10.0])
    return np.clip(rgb, 0, 255)


def halo(art: Image.Image, radius: float, strength: float) -> Image.Image:
    """A dark blurred copy of the drawing's silhouette that lifts it off a busy background."""
    alpha = pic.gaussian(art.getchannel("A"), radius)
    shade = np.asarray(alpha, dtype=np.float64) * strength
    layer = np.zeros((art.size[1], art.size[0], 4), dtype=np.uint8)
    layer[..., :3] = (6, 10, 20)
    layer[..., 3] = np.clip(np.rint(shade), 0, 255).astype(np.uint8)
    return Image.fromarray(layer, "RGBA")


def nameStrip(image: Image.Image, name: str, k: int = 1) -> Image.Image:
    """The dark strip with the site's name; k is the pixel density (1, or 2 for high-DPI)."""
    side, top = SITE_SIZE * k, STRIP_TOP * k
    strip = np.zeros((side, side, 4), dtype=np.float64)
    rows = np.arange(side)
    # Fade in over 10 px above the strip so it does not cut the picture with a hard edge.
    ramp = np.clip((rows - (top - 10 * k)) / (10.0 * k), 0.0, 1.0) * 0.45
    ramp[top:] = 0.8
    strip[..., :3] = (8, 12, 24)
    strip[..., 3] = ramp[:, None] * 255
    out = pic.blend(image, Image.fromarray(np.rint(strip).astype(np.uint8), "RGBA"))
    draw = ImageDraw.Draw(out)
    for row in range(top, top + k):
        draw.line([(0, row), (side - 1, row)], fill=ACCENT + (150,), width=1)
    size = 20 * k
    while size > 10 * k:
        font = pic.loadFont(pic.NAME_FONT, size)
        if pic.textWidth(name, font, 0.5 * k) <= (SITE_SIZE - 20) * k:
            break
        size -= 1
    centre = (side / 2, (top + side) / 2 + k)
    pic.drawCentredText(draw, (centre[0] + k, centre[1] + k), name, font, (0, 0, 0, 160), 0.5 * k)
    pic.drawCentredText(draw, centre, name, font, NAME_COLOUR, 0.5 * k)
    return out


def sitePicture(day: pic.EarthMap, site: pic.Site, art: Image.Image, k: int = 1) -> Image.Image:
    """The site picture at density k from the drawing rendered at SITE_SIZE * k."""
    background = pic.toImage(siteBackground(day, site, SITE_SIZE * k, 24.0, 0.62))
    out = pic.blend(background, halo(art, 7.0 * k, 0.55))
    out = pic.blend(out, art)
    return nameStrip(out, site.name, k).convert("RGB")


def iconArt(art: Image.Image, iconSize: int = ICON_SIZE) -> Image.Image:
    """The drawing cropped to a square around its opaque part, so it fills the small icon."""
    box = pic.opaqueBox(art)
    size = art.size[0]
    if box is None:
        return art.resize((iconSize, iconSize), Image.Resampling.LANCZOS)
    x0, y0, x1, y1 = box
    side = max(x1 - x0, y1 - y0) * 1.1
    side = min(max(side, size * 0.45), size)
    cx = (x0 + x1) / 2
    cy = (y0 + y1) / 2
    left = int(round(cx - side / 2))
    top = int(round(cy - side / 2))
    side = int(round(side))
    canvas = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    canvas.alpha_composite(art.crop((max(left, 0), max(top, 0),
                                     min(left + side, size), min(top + side, size))),
                           (max(-left, 0), max(-top, 0)))
    return canvas.resize((iconSize, iconSize), Image.Resampling.LANCZOS)


def siteIcon(day: pic.EarthMap, site: pic.Site, bigArt: Image.Image, k: int = 1) -> Image.Image:
    """The site icon at density k; bigArt is the drawing at several times the icon's size."""
    side = ICON_SIZE * k
    background = pic.toImage(siteBackground(day, site, side, 16.0, 0.5))
    art = iconArt(bigArt, side)
    out = pic.blend(background, halo(art, 2.0 * k, 0.6))
    out = pic.blend(out, art)
    draw = ImageDraw.Draw(out)
    draw.rectangle([0, 0, side - 1, side - 1], outline=ACCENT + (200,), width=k)
    draw.rectangle([k, k, side - 1 - k, side - 1 - k], outline=(0, 0, 0, 110), width=k)
    return out.convert("RGB")


def buildSites(args, day: pic.EarthMap, materials: list[str]) -> None:
    artDir = args.art / "sites"
    for site in pic.SITES:
        if site.material not in materials:
            continue
        svg = artDir / f"{site.material}.svg"
        if not svg.is_file():
            if args.allow_missing_art:
                print(f"warning: {svg} missing, skipped", file=sys.stderr)
                continue
            raise pic.PipelineError(f"{svg}: drawing missing")
        big = pic.renderSvg(svg, SITE_SIZE * 4)
        # Each density from the drawing and the map themselves, never from the other's pixels.
        for k, suffix in pic.DENSITIES:
            art = pic.renderSvg(svg, SITE_SIZE * k)
            pic.writeFile(args.out / "pictures" / "sites" / f"{site.material}{suffix}.jpg",
                          pic.encodeJpeg(sitePicture(day, site, art, k)))
            pic.writeFile(args.out / "pictures" / "icons" / f"{site.material}{suffix}.jpg",
                          pic.encodeJpeg(siteIcon(day, site, big, k)))


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--map", type=Path, default=REPO / "assets/maps/day.jpg",
                        help="equirectangular day map (default: assets/maps/day.jpg)")
    parser.add_argument("--map-west-edge", type=float, default=0.0,
                        help="longitude of the map's left edge (assets/maps uses 0)")
    parser.add_argument("--night", type=Path, default=REPO / "assets/maps/night.jpg",
                        help="night map for the globe stills; without it the dark side is plain")
    parser.add_argument("--art", type=Path, default=REPO / "tools/art")
    parser.add_argument("--out", type=Path, default=REPO / "assets")
    parser.add_argument("--only", action="append", default=[],
                        help="build only these site materials (repeatable); 'none' skips sites")
    parser.add_argument("--skip-branding", action="store_true",
                        help="skip the logo, preview, dialog picture and program icon")
    parser.add_argument("--allow-missing-art", action="store_true",
                        help="skip sites whose drawing does not exist yet instead of failing")
    args = parser.parse_args(argv)

    known = [s.material for s in pic.SITES]
    unknown = [m for m in args.only if m not in known and m != "none"]
    if unknown:
        print(f"error: unknown site material(s): {', '.join(unknown)}", file=sys.stderr)
        return 1
    materials = args.only or known
    try:
        day = pic.loadMap(args.map, args.map_west_edge)
        buildSites(args, day, materials)
        if not args.skip_branding:
            import branding  # noqa: E402  (kept apart: it is the larger half)
            night = None
            if args.night.is_file():
                night = pic.loadMap(args.night, args.map_west_edge)
            else:
                print(f"warning: {args.night} missing; globe stills show no city lights",
                      file=sys.stderr)
            branding.build(args, day, night)
    except pic.PipelineError as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
