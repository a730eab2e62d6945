# SPDX-License-Identifier: MIT
"""The campaign pictures: logo, preview still, settings-dialog picture and program icon."""

from __future__ import annotations

import io

import numpy as np
from PIL import Image, ImageDraw

import pictures as pic

WORDMARK = "VELMORA"
# Looking at Europe and Africa with the sun to the upper left, as the show opens.
GLOBE_VIEW = (18.0, 14.0)
SUN = (-0.75, 0.35, 0.55)


def darkBackground(width: int, height: int, glow: tuple[float, float], strength: float,
                   fade: float = 20.0) -> np.ndarray:
    """Near-black navy that brightens a little around glow (fractions of the size) and falls to
    almost black over the outer fade pixels, so the picture's border vanishes against space."""
    y = (np.arange(height) + 0.5)[:, None] / height
    x = (np.arange(width) + 0.5)[None, :] / width
    d2 = ((x - glow[0]) * width / height) ** 2 + (y - glow[1]) ** 2
    edge = np.minimum(np.minimum(x * width, (1 - x) * width), np.minimum(y * height, (1 - y) * height))
    window = np.clip(edge / fade, 0.0, 1.0) ** 2
    g = np.exp(-d2 / 0.3) * strength * window
    rgb = np.zeros((height, width, 3))
    rgb[..., 0] = 2 + 14 * g
    rgb[..., 1] = 3 + 22 * g
    rgb[..., 2] = 7 + 42 * g
    return rgb


def goldText(size: tuple[int, int], centre: tuple[float, float], text: str, fontSize: int,
             tracking: float, k: int = 1) -> Image.Image:
    """The wordmark in a top-lit gold gradient with a soft dark shadow, as an RGBA layer."""
    font = pic.loadFont(pic.WORDMARK_FONT, fontSize)
    mask = Image.new("L", size, 0)
    pic.drawCentredText(ImageDraw.Draw(mask), centre, text, font, 255, tracking)
    box = mask.getbbox() or (0, 0, size[0], size[1])
    top, bottom = box[1], box[3]
    rows = np.clip((np.arange(size[1]) - top) / max(bottom - top, 1), 0.0, 1.0)[:, None]
    light = np.array([255.0, 236.0, 170.0])
    deep = np.array([200.0, 140.0, 40.0])
    colour = light + (deep - light) * rows[..., None] ** 1.2
    colour = np.broadcast_to(colour, (size[1], size[0], 3))
    layer = np.dstack([colour, np.asarray(mask, dtype=np.float64)])
    shadow = pic.gaussian(mask, fontSize / 14)
    shadowLayer = np.zeros((size[1], size[0], 4))
    shadowLayer[..., 3] = np.asarray(shadow, dtype=np.float64) * 0.8
    out = Image.fromarray(np.rint(shadowLayer).astype(np.uint8), "RGBA")
    out = out.transform(size, Image.Transform.AFFINE, (1, 0, -k, 0, 1, -k))
    out.alpha_composite(Image.fromarray(np.rint(layer).astype(np.uint8), "RGBA"))
    return out


def fittingSize(text: str, maxWidth: float, tracking: float, start: int) -> int:
    size = start
    while size > 6 and pic.textWidth(text, pic.loadFont(pic.WORDMARK_FONT, size), tracking) > maxWidth:
        size -= 1
    return size


def rule(draw: ImageDraw.ImageDraw, x0: float, x1: float, y: float, k: int = 1) -> None:
    """A thin gold line (k pixels thick) that fades out at both ends."""
    steps = int(x1 - x0)
    for i in range(steps):
        t = i / max(steps - 1, 1)
        alpha = int(round(220 * min(1.0, 4.0 * min(t, 1.0 - t))))
        for row in range(k):
            draw.point((x0 + i, y + row), fill=(226, 180, 90, alpha))


def logo(art, k: int = 1) -> Image.Image:
    """The logo at pixel density k (2 for high-DPI screens), everything drawn at that size."""
    width, height = 256 * k, 128 * k
    base = pic.toImage(darkBackground(width, height, (0.32, 0.5), 1.0, 20.0 * k))
    emblem = pic.renderSvg(art / "emblem.svg", 112 * k)
    out = pic.blend(base, emblem, (6 * k, 8 * k))
    tracking = 2.0 * k
    textCentre = (188.0 * k, 58.0 * k)
    size = fittingSize(WORDMARK, 126 * k, tracking, 36 * k)
    out.alpha_composite(goldText((width, height), textCentre, WORDMARK, size, tracking, k))
    draw = ImageDraw.Draw(out)
    rule(draw, 126 * k, 250 * k, 78 * k, k)
    tagline(draw, (textCentre[0], 93 * k), 118 * k, 11 * k, k)
    return out.convert("RGB")


def tagline(draw: ImageDraw.ImageDraw, centre: tuple[float, float], maxWidth: float,
            start: int, k: int = 1) -> None:
    """The small line under the wordmark, shrunk until it fits."""
    text = "3D SCREEN SAVER"
    size = start
    while size > 6 * k:
        font = pic.loadFont("Play-Regular.ttf", size)
        if pic.textWidth(text, font, 1.5 * k) <= maxWidth:
            break
        size -= 1
    pic.drawCentredText(draw, centre, text, font, (176, 188, 212, 255), 1.5 * k)


def globeStill(day, night, width: int, height: int, diameter: int, centre: tuple[int, int],
               seed: int, stars: int, k: int = 1) -> Image.Image:
    sky = pic.toImage(pic.starfield(width, height, stars, seed, k))
    globe = pic.renderGlobe(day, night, diameter, GLOBE_VIEW[0], GLOBE_VIEW[1], SUN)
    gx = centre[0] - globe.size[0] // 2
    gy = centre[1] - globe.size[1] // 2
    return pic.blend(sky, globe, (gx, gy))


def preview(day, night) -> Image.Image:
    width, height = 170, 129
    out = globeStill(day, night, width, height, 104, (70, 58), 7, 70)
    size = fittingSize(WORDMARK, 84, 1.2, 18)
    out.alpha_composite(goldText((width, height), (124, 114), WORDMARK, size, 1.2))
    return out.convert("RGB")


def dialog(day, night, k: int = 1) -> Image.Image:
    """The settings dialog's picture at pixel density k."""
    width, height = 120 * k, 184 * k
    out = globeStill(day, night, width, height, 96 * k, (60 * k, 66 * k), 11, 90, k)
    size = fittingSize(WORDMARK, 106 * k, 1.5 * k, 24 * k)
    out.alpha_composite(goldText((width, height), (60 * k, 142 * k), WORDMARK, size, 1.5 * k, k))
    draw = ImageDraw.Draw(out)
    rule(draw, 14 * k, 106 * k, 157 * k, k)
    tagline(draw, (60 * k, 169 * k), 100 * k, 10 * k, k)
    return out.convert("RGB")


# The program icon's images: the sizes the shell asks for at 100 to 200 % scaling, from the
# bolder small emblem, and the full emblem at 256 as a PNG for the largest views.
ICON_SMALL_SIZES = (16, 24, 32, 48)


def programIcon(art) -> tuple[bytes, bytes]:
    """The ICO (16, 24, 32 and 48 px at 32 bits from the small emblem, 256 px as PNG from the
    full emblem) and the same 256x256 PNG alone for desktop files."""
    big = pic.renderSvg(art / "emblem.svg", 256)
    small = [(pic.renderSvg(art / "emblem_small.svg", size), 32) for size in ICON_SMALL_SIZES]
    ico = pic.encodeIco(small + [(big, pic.ICO_PNG)])
    buffer = io.BytesIO()
    big.save(buffer, "PNG", optimize=False)
    return ico, buffer.getvalue()


def build(args, day, night) -> None:
    pictures = args.out / "pictures"
    # The logo and the dialog picture also at twice the density, drawn afresh at that size.
    for k, suffix in pic.DENSITIES:
        pic.writeFile(pictures / f"velmora{suffix}.jpg", pic.encodeJpeg(logo(args.art, k)))
        pic.writeFile(pictures / f"dialog{suffix}.jpg", pic.encodeJpeg(dialog(day, night, k)))
    pic.writeFile(pictures / "preview.jpg", pic.encodeJpeg(preview(day, night)))
    ico, png = programIcon(args.art)
    pic.writeFile(args.out / "icon" / "velmora3d.ico", ico)
    pic.writeFile(args.out / "icon" / "velmora3d.png", png)
