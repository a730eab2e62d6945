#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes emblem.svg (globe, seven-point star, laurel) and emblem_small.svg (no laurel, bolder
lines) for sizes of 32 px and below, where fine lines would turn to mush."""
import math
from pathlib import Path

GOLD, GOLD_DARK, GOLD_LIGHT = "#f2c14e", "#c8922a", "#fde7a6"


def star(cx, cy, outer, inner, rotation=-90.0):
    pts = []
    for k in range(14):
        r = outer if k % 2 == 0 else inner
        a = math.radians(rotation + k * 360 / 14)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def facets(cx, cy, outer, inner):
    """Each point split into a lit and a shaded half, light from the upper left."""
    pts = star(cx, cy, outer, inner)
    out = []
    for k in range(0, 14, 2):
        tip = pts[k]
        for side in (pts[k - 1], pts[(k + 1) % 14]):
            # Facet normal direction approximated by the facet's centre angle.
            mx = (tip[0] + side[0] + cx) / 3 - cx
            my = (tip[1] + side[1] + cy) / 3 - cy
            light = (-mx - my) / (math.hypot(mx, my) + 1e-9)
            colour = GOLD_LIGHT if light > 0.55 else GOLD if light > -0.35 else GOLD_DARK
            out.append(f'<path d="M{cx:.2f} {cy:.2f} L{tip[0]:.2f} {tip[1]:.2f} L{side[0]:.2f} {side[1]:.2f} Z" fill="{colour}" '
                       f'stroke="{colour}" stroke-width="0.8" stroke-linejoin="round"/>')
    outline = " ".join(f"{x:.2f},{y:.2f}" for x, y in pts)
    return out, outline


def globe(cx, cy, r, line, small=False):
    parts = [f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#ocean)"/>']
    grid = []
    for lat in ((0,) if small else (-50, -25, 0, 25, 50)):
        y = cy - r * math.sin(math.radians(lat))
        half = r * math.cos(math.radians(lat))
        grid.append(f'<ellipse cx="{cx}" cy="{y:.2f}" rx="{half:.2f}" ry="{half * 0.16:.2f}"/>')
    for f in ((0.55,) if small else (0.0, 0.5, 0.85)):
        if f == 0.0:
            grid.append(f'<path d="M{cx} {cy - r} V{cy + r}"/>')
        else:
            grid.append(f'<ellipse cx="{cx}" cy="{cy}" rx="{r * f:.2f}" ry="{r}"/>')
    parts.append(f'<g fill="none" stroke="{GOLD}" stroke-opacity="0.55" stroke-width="{line}">' + "".join(grid) + "</g>")
    parts.append(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#shine)"/>')
    return parts


def laurel(cx, cy, radius, side):
    """A branch of paired leaves along an arc from the bottom up one side."""
    parts = []
    steps = 7
    for k in range(steps):
        a = math.radians(90 + side * (26 + k * 19))
        tangent = math.degrees(a) + side * 90
        size = 15 - k * 0.9
        for offset, tilt in ((-5.5, -32), (5.5, 32)):
            x = cx + (radius + offset) * math.cos(a)
            y = cy + (radius + offset) * math.sin(a)
            # A leaf points along the branch, tipped outwards or inwards.
            angle = tangent + tilt * side
            parts.append(f'<ellipse cx="{x:.2f}" cy="{y:.2f}" rx="{size * 0.38:.2f}" ry="{size * 0.95:.2f}" '
                         f'transform="rotate({angle:.1f} {x:.2f} {y:.2f})"/>')
    return parts


DEFS = '''  <defs>
    <radialGradient id="ocean" cx="0.36" cy="0.32" r="0.75">
      <stop offset="0" stop-color="#3f8fd0"/><stop offset="0.55" stop-color="#1b4f8f"/><stop offset="1" stop-color="#0a2145"/>
    </radialGradient>
    <radialGradient id="shine" cx="0.32" cy="0.26" r="0.4">
      <stop offset="0" stop-color="#ffffff" stop-opacity="0.35"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
    </radialGradient>
  </defs>
'''


def emblem(small: bool) -> str:
    cx, cy = 128, 128
    if small:
        r, ring, line = 104, 14, 7
        starOuter, starInner = 84, 38
    else:
        cy = 120
        r, ring, line = 78, 7, 3
        starOuter, starInner = 62, 27
    body = []
    if not small:
        body.append('<g fill="#5fa55a" stroke="#2f5a2c" stroke-width="1.5">' + "".join(laurel(cx, cy, r + 21, -1)) + "</g>")
        body.append('<g fill="#78bd6c" stroke="#2f5a2c" stroke-width="1.5">' + "".join(laurel(cx, cy, r + 21, 1)) + "</g>")
        for side in (-1, 1):
            a0, a1 = math.radians(90 + side * 20), math.radians(90 + side * 142)
            x0, y0 = cx + (r + 21) * math.cos(a0), cy + (r + 21) * math.sin(a0)
            x1, y1 = cx + (r + 21) * math.cos(a1), cy + (r + 21) * math.sin(a1)
            sweep = 1 if side > 0 else 0
            body.append(f'<path d="M{x0:.2f} {y0:.2f} A{r + 21} {r + 21} 0 0 {sweep} {x1:.2f} {y1:.2f}" fill="none" stroke="#2f5a2c" stroke-width="2.5" stroke-linecap="round"/>')
    body += globe(cx, cy, r, line, small)
    body.append(f'<circle cx="{cx}" cy="{cy}" r="{r + ring / 2 - 1}" fill="none" stroke="{GOLD}" stroke-width="{ring}"/>')
    body.append(f'<circle cx="{cx}" cy="{cy}" r="{r + ring - 1}" fill="none" stroke="{GOLD_DARK}" stroke-width="{1.5 if not small else 3}"/>')
    faces, outline = facets(cx, cy, starOuter, starInner)
    if not small:
        body.append(f'<polygon points="{outline}" fill="#1a1320" fill-opacity="0.35" transform="translate(4 5)"/>')
    body += faces
    body.append(f'<polygon points="{outline}" fill="none" stroke="#7a5414" stroke-width="{2 if not small else 4}" stroke-linejoin="round"/>')
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">\n'
            + DEFS + "".join("  " + b + "\n" for b in body) + "</svg>\n")


art = Path(__file__).resolve().parents[1]
(art / "emblem.svg").write_text(emblem(False))
(art / "emblem_small.svg").write_text(emblem(True))
