# SPDX-License-Identifier: MIT
"""Drawing helpers the pictures share: the program's generator, stars, the globe, text and blur."""

from __future__ import annotations

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

from picture_maps import EarthMap, sampleMap


class Lcg:
    """The 32-bit linear congruential generator the program itself uses; fixed start state keeps
    star positions identical from run to run."""

    def __init__(self, state: int = 0) -> None:
        self.state = state & 0xFFFFFFFF

    def next(self) -> float:
        self.state = (self.state * 134775813 + 1) & 0xFFFFFFFF
        return self.state / 4294967296.0


def starfield(width: int, height: int, count: int, seed: int, k: int = 1) -> np.ndarray:
    """A deep-space background with count stars of varied brightness and tint; k is the pixel
    density (the same stars, k times as large)."""
    y = np.linspace(0.0, 1.0, height)[:, None]
    x = np.linspace(0.0, 1.0, width)[None, :]
    base = np.zeros((height, width, 3), dtype=np.float64)
    glow = np.exp(-(((x - 0.3) ** 2) / 0.18 + ((y - 0.25) ** 2) / 0.3))
    base += np.array([4.0, 6.0, 14.0]) + glow[..., None] * np.array([6.0, 8.0, 20.0])
    rng = Lcg(seed)
    for _ in range(count):
        sx = rng.next() * width
        sy = rng.next() * height
        brightness = rng.next() ** 3
        tint = rng.next()
        colour = np.array([1.0, 0.95, 0.85]) if tint < 0.3 else (
            np.array([0.8, 0.88, 1.0]) if tint > 0.75 else np.array([1.0, 1.0, 1.0]))
        peak = 70 + 185 * brightness
        radius = (0.45 + 0.9 * brightness) * k
        x0, x1 = int(max(sx - 3 * k, 0)), int(min(sx + 4 * k, width))
        y0, y1 = int(max(sy - 3 * k, 0)), int(min(sy + 4 * k, height))
        gx = np.arange(x0, x1)[None, :] + 0.5
        gy = np.arange(y0, y1)[:, None] + 0.5
        d2 = (gx - sx) ** 2 + (gy - sy) ** 2
        base[y0:y1, x0:x1] += (peak * np.exp(-d2 / (2 * radius * radius)))[..., None] * colour
    return np.clip(base, 0, 255)


def renderGlobe(day: EarthMap, night: EarthMap | None, diameter: int, centreLat: float,
                centreLon: float, sun: tuple[float, float, float], supersample: int = 3) -> Image.Image:
    """An RGBA picture of the Earth seen from afar: the day map where the sun shines, city lights
    on the dark side, and a thin blue rim of atmosphere."""
    n = diameter * supersample
    margin = 0.08
    coords = (np.arange(n) + 0.5) / n * 2 * (1 + margin) - (1 + margin)
    px, py = np.meshgrid(coords, -coords)
    r2 = px * px + py * py
    inside = r2 <= 1.0
    pz = np.sqrt(np.clip(1.0 - r2, 0.0, 1.0))
    # The view looks at (centreLat, centreLon); rotate view-space normals into globe space.
    lat0 = math.radians(centreLat)
    lon0 = math.radians(centreLon)
    gy = py * math.cos(lat0) + pz * math.sin(lat0)
    gz0 = -py * math.sin(lat0) + pz * math.cos(lat0)
    lat = np.degrees(np.arcsin(np.clip(gy, -1, 1)))
    lon = np.degrees(np.arctan2(px, gz0)) + math.degrees(lon0)
    colour = sampleMap(day, lat, lon)
    s = np.array(sun, dtype=np.float64)
    s /= np.linalg.norm(s)
    light = px * s[0] + py * s[1] + pz * s[2]
    lit = np.clip(light * 1.6 + 0.15, 0.0, 1.0)[..., None]
    shade = 0.05 + 0.95 * lit
    rgb = colour * shade
    if night is not None:
        lights = sampleMap(night, lat, lon)
        rgb += lights * (1.0 - lit) * 0.9
    # Atmosphere: stronger towards the limb on the lit side.
    limb = np.clip(1.0 - pz, 0.0, 1.0)[..., None]
    rgb += limb ** 3 * np.array([60.0, 110.0, 200.0]) * (0.25 + 0.75 * lit)
    # Halo outside the disc.
    rr = np.sqrt(r2)
    halo = np.clip(1.0 - (rr - 1.0) / margin, 0.0, 1.0) ** 2.2 * (rr > 1.0)
    haloLight = np.clip((px * s[0] + py * s[1]) / np.maximum(rr, 1e-6) * 0.8 + 0.4, 0.0, 1.0)
    haloAlpha = halo * haloLight * 0.7
    rgb = np.where(inside[..., None], rgb, np.array([90.0, 150.0, 255.0]))
    alpha = np.where(inside, 1.0, haloAlpha)
    out = np.dstack([np.clip(rgb, 0, 255), alpha * 255.0])
    image = Image.fromarray(np.rint(out).astype(np.uint8), "RGBA")
    size = int(round(diameter * (1 + margin)))
    return image.resize((size, size), Image.Resampling.LANCZOS)


def drawCentredText(draw: ImageDraw.ImageDraw, centre: tuple[float, float], text: str,
                    font: ImageFont.FreeTypeFont, fill, tracking: float = 0.0) -> None:
    """Draws text centred on a point, with optional extra letter spacing in pixels."""
    widths = [font.getlength(ch) for ch in text]
    total = sum(widths) + tracking * (len(text) - 1)
    ascent, descent = font.getmetrics()
    x = centre[0] - total / 2
    y = centre[1] - (ascent + descent) / 2
    if tracking == 0.0:
        draw.text((x, y), text, font=font, fill=fill)
        return
    for ch, w in zip(text, widths):
        draw.text((x, y), ch, font=font, fill=fill)
        x += w + tracking


def textWidth(text: str, font: ImageFont.FreeTypeFont, tracking: float = 0.0) -> float:
    return sum(font.getlength(ch) for ch in text) + tracking * (len(text) - 1)


def blend(base: Image.Image, overlay: Image.Image, position: tuple[int, int] = (0, 0)) -> Image.Image:
    out = base.convert("RGBA")
    out.alpha_composite(overlay.convert("RGBA"), position)
    return out


def gaussian(image: Image.Image, radius: float) -> Image.Image:
    return image.filter(ImageFilter.GaussianBlur(radius))
