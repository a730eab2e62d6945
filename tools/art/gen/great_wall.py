#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes sites/GreatWall.svg: the wall is swept along a ridge line, so its outline is computed."""
from pathlib import Path

OUT = 'stroke="#2b2233" stroke-width="1.3" stroke-linejoin="round"'
# Centre line of the wall's foot: (x, y, scale); scale shrinks with distance.
KEYS = [(-10, 216, 1.7), (30, 198, 1.5), (64, 172, 1.3), (86, 160, 1.2), (108, 164, 1.05),
        (132, 156, 0.92), (154, 132, 0.8), (172, 112, 0.7), (188, 102, 0.64), (206, 106, 0.56),
        (224, 94, 0.5), (242, 78, 0.45), (266, 66, 0.4)]
TOWERS = [3, 8]


def catmull(p0, p1, p2, p3, t):
    return tuple(0.5 * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t * t
                        + (-a + 3 * b - 3 * c + d) * t ** 3) for a, b, c, d in zip(p0, p1, p2, p3))


samples = []
pts = [KEYS[0]] + KEYS + [KEYS[-1]]
for i in range(1, len(pts) - 2):
    for k in range(12):
        samples.append(catmull(pts[i - 1], pts[i], pts[i + 1], pts[i + 2], k / 12))
samples.append(KEYS[-1])


def poly(points):
    return " ".join(f"{x:.1f},{y:.1f}" for x, y in points)


face_top = [(x, y - 13 * s) for x, y, s in samples]
face_bottom = [(x, y) for x, y, s in samples]
walk_back = [(x, y - 19 * s) for x, y, s in samples]
parts = []
add = parts.append

# Ridges: far, middle, and the one the wall rides on.
add('<path d="M0 214 L0 150 C20 136 34 126 52 130 C70 134 84 104 104 100 C124 96 136 116 150 112 C168 106 186 72 206 68 C222 66 236 78 256 74 L256 214 Z" fill="#86a795"/>')
add('<path d="M206 68 C222 66 236 78 256 74 L256 214 L200 214 C212 170 224 110 206 68 Z" fill="#6e8f7f"/>')
add('<path d="M104 100 C124 96 136 116 150 112 L150 214 L120 214 C128 170 126 126 104 100 Z" fill="#6e8f7f"/>')
ridge = [(x, y + 2) for x, y, _ in samples if -10 <= x <= 266]
add(f'<polygon points="{poly(ridge + [(262, 216), (-6, 216)])}" fill="#4f7d41"/>')
add('<path d="M-6 216 L-6 212 C30 206 60 198 90 186 C110 196 140 204 170 200 C200 196 230 206 262 204 L262 216 Z" fill="#3e6a35"/>')
add('<path d="M60 200 q10 -8 20 0 M150 188 q12 -10 24 0 M200 150 q8 -6 16 0 M120 172 q8 -6 16 0" fill="none" stroke="#2f5429" stroke-width="2"/>')
# Walkway (seen from above, behind the near parapet), then the near face.
add(f'<polygon points="{poly(walk_back + face_top[::-1])}" fill="#c4b49a"/>')
add(f'<polyline points="{poly(walk_back)}" fill="none" stroke="#8f8068" stroke-width="1.6"/>')
add(f'<polygon points="{poly(face_top + face_bottom[::-1])}" fill="#a4947a" {OUT}/>')
# Coursing on the face.
add(f'<polyline points="{poly([(x, y - 6 * s) for x, y, s in samples])}" fill="none" stroke="#8a7b63" stroke-width="1"/>')
# Merlons on the near parapet, spaced by scale so they shrink into the distance.
merlons = []
acc = 0.0
for (x0, y0, s0), (x1, y1, s1) in zip(samples, samples[1:]):
    acc += ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5
    if acc >= 8 * s0:
        acc = 0.0
        w, h = 4 * s0, 4.5 * s0
        merlons.append(f"M{x0 - w / 2:.1f} {y0 - 13 * s0:.1f} v{-h:.1f} h{w:.1f} v{h:.1f} Z")
add(f'<path d="{" ".join(merlons)}" fill="#b8a88c" stroke="#2b2233" stroke-width="0.9"/>')


def tower(x, y, s):
    w, h = 26 * s, 34 * s
    left, top = x - w / 2, y - h
    out = [f'<rect x="{left:.1f}" y="{top:.1f}" width="{w:.1f}" height="{h:.1f}" fill="#c9b99c" {OUT}/>',
           f'<rect x="{x + w * 0.1:.1f}" y="{top + 0.6:.1f}" width="{w * 0.4 - 0.6:.1f}" height="{h - 1.2:.1f}" fill="#a4947a"/>',
           f'<rect x="{left - 2 * s:.1f}" y="{top - 3 * s:.1f}" width="{w + 4 * s:.1f}" height="{3 * s:.1f}" fill="#d6c8ad" {OUT}/>']
    for k in range(5):
        mx = left - 2 * s + k * (w + 4 * s - 3.4 * s) / 4
        out.append(f'<rect x="{mx:.1f}" y="{top - 7 * s:.1f}" width="{3.4 * s:.1f}" height="{4 * s:.1f}" fill="#d6c8ad" stroke="#2b2233" stroke-width="0.9"/>')
    for k in (-1, 1):
        wx = x + k * w * 0.22
        out.append(f'<path d="M{wx - 2.5 * s:.1f} {top + 16 * s:.1f} v{-6 * s:.1f} a{2.5 * s:.1f} {2.5 * s:.1f} 0 0 1 {5 * s:.1f} 0 v{6 * s:.1f} Z" fill="#3b3030"/>')
    out.append(f'<path d="M{x - 4 * s:.1f} {y:.1f} v{-10 * s:.1f} a{4 * s:.1f} {4 * s:.1f} 0 0 1 {8 * s:.1f} 0 v{10 * s:.1f} Z" fill="#3b3030"/>')
    return "".join(out)


for index in TOWERS:
    x, y, s = KEYS[index]
    add(tower(x, y + 2, s * 1.15))

svg = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">\n'
       '  <defs>\n    <filter id="soft" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="4"/></filter>\n'
       '    <linearGradient id="edges" x1="0" y1="0" x2="1" y2="0">\n'
       '      <stop offset="0" stop-color="#fff" stop-opacity="0"/><stop offset="0.1" stop-color="#fff"/>\n'
       '      <stop offset="0.9" stop-color="#fff"/><stop offset="1" stop-color="#fff" stop-opacity="0"/></linearGradient>\n'
       '    <mask id="frame"><rect x="0" y="0" width="256" height="256" fill="url(#edges)"/></mask>\n  </defs>\n'
       '  <ellipse cx="128" cy="214" rx="122" ry="8" fill="#0c1018" fill-opacity="0.5" filter="url(#soft)"/>\n'
       '  <g mask="url(#frame)">\n' + "\n".join("    " + p for p in parts) + "\n  </g>\n</svg>\n")
Path(__file__).resolve().parents[1].joinpath("sites", "GreatWall.svg").write_text(svg)
