#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes sites/Angkor.svg: five lotus-bud towers over the galleries, reflected in the pond."""
import math
from pathlib import Path

OUT = 'stroke="#2b2233" stroke-width="1.4" stroke-linejoin="round"'
LIT, SHADE, DARK, LINE = "#c9b994", "#978665", "#5e5240", "#7f7057"


def tower(x, base, top, w):
    """A corn-cob tower: convex sides, stacked tiers, a lit left half."""
    h = base - top
    left = f"M{x - w} {base} C{x - w * 1.05} {base - h * 0.55:.1f} {x - w * 0.55:.1f} {top + h * 0.2:.1f} {x} {top}"
    right = f"C{x + w * 0.55:.1f} {top + h * 0.2:.1f} {x + w * 1.05} {base - h * 0.55:.1f} {x + w} {base} Z"
    parts = [f'<path d="{left} {right}" fill="{LIT}" {OUT}/>',
             f'<path d="M{x} {base} L{x} {top} {right}" fill="{SHADE}"/>']
    tiers = int(h / 6)
    for i in range(1, tiers):
        y = base - h * i / tiers
        t = i / tiers
        # Half-width of the bud at this height, from the same curve family.
        half = w * (1 - t ** 1.8) * 1.02
        parts.append(f'<path d="M{x - half:.1f} {y:.1f} Q{x} {y + 2.2:.1f} {x + half:.1f} {y:.1f}" fill="none" stroke="{LINE}" stroke-width="1.1"/>')
    # Stepped plinth under the bud.
    parts.append(f'<rect x="{x - w - 4}" y="{base}" width="{2 * w + 8}" height="8" fill="{LIT}" {OUT}/>')
    parts.append(f'<rect x="{x}" y="{base + 0.7}" width="{w + 3.3}" height="6.6" fill="{SHADE}"/>')
    parts.append(f'<path d="M{x - 3} {base + 8} v-5 a3 3 0 0 1 6 0 v5 Z" fill="{DARK}"/>')
    return "".join(parts)


def palm(x, base, h, lean):
    top = (x + lean, base - h)
    trunk = f'<path d="M{x - 1.5} {base} Q{x + lean * 0.3:.1f} {base - h * 0.5:.1f} {top[0]:.1f} {top[1]:.1f} L{top[0] + 2:.1f} {top[1]:.1f} Q{x + lean * 0.3 + 3:.1f} {base - h * 0.5:.1f} {x + 1.5} {base} Z" fill="#4a3a2c"/>'
    fronds = []
    for k in range(9):
        a = math.radians(-180 + k * 22.5)
        ex, ey = top[0] + 1 + 14 * math.cos(a), top[1] + 10 * math.sin(a) + 3
        fronds.append(f"M{top[0] + 1:.1f} {top[1]:.1f} Q{(top[0] + ex) / 2:.1f} {min(top[1], ey) - 4:.1f} {ex:.1f} {ey:.1f}")
    return trunk + f'<path d="{" ".join(fronds)}" fill="none" stroke="#2f5429" stroke-width="3" stroke-linecap="round"/>'


temple = []
add = temple.append
# Outer gallery with its tiered roof.
add(f'<rect x="22" y="160" width="212" height="26" fill="{LIT}" {OUT}/>')
add(f'<rect x="128" y="161" width="105" height="24" fill="{SHADE}"/>')
add(f'<path d="M18 162 L30 150 H226 L238 162 Z" fill="#a8987a" {OUT}/>')
add('<path d="M128 150 H226 L238 162 H128 Z" fill="#7f7058"/>')
add(''.join(f'<rect x="{x}" y="168" width="4" height="12" fill="{DARK}"/>' for x in range(30, 228, 9)))
# Entrance pavilion.
add(f'<path d="M112 186 V156 L128 140 L144 156 V186 Z" fill="{LIT}" {OUT}/>')
add(f'<path d="M128 140 L144 156 V186 H128 Z" fill="{SHADE}"/>')
add(f'<path d="M122 186 v-14 a6 6 0 0 1 12 0 v14 Z" fill="{DARK}"/>')
# Inner terrace.
add(f'<rect x="44" y="132" width="168" height="18" fill="{LIT}" {OUT}/>')
add(f'<rect x="128" y="133" width="83" height="16" fill="{SHADE}"/>')
add(''.join(f'<rect x="{x}" y="137" width="4" height="9" fill="{DARK}"/>' for x in range(52, 206, 10)))
# Towers: outer pair, inner pair, the central one last and tallest.
add(tower(52, 124, 88, 11))
add(tower(204, 124, 88, 11))
add(tower(90, 120, 70, 13))
add(tower(166, 120, 70, 13))
add(tower(128, 108, 36, 16))

svg_parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">',
             '  <defs>',
             '    <filter id="soft" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="4"/></filter>',
             '    <linearGradient id="fade" x1="0" y1="0" x2="0" y2="1">',
             '      <stop offset="0" stop-color="#fff" stop-opacity="0.55"/><stop offset="1" stop-color="#fff" stop-opacity="0"/></linearGradient>',
             '    <mask id="reflectionMask"><rect x="0" y="186" width="256" height="30" fill="url(#fade)"/></mask>',
             '    <g id="temple">', *("      " + t for t in temple), '    </g>',
             '  </defs>',
             '  <ellipse cx="128" cy="214" rx="120" ry="8" fill="#0c1018" fill-opacity="0.5" filter="url(#soft)"/>',
             '  <!-- the pond in front, with the temple mirrored in it -->',
             '  <path d="M8 214 L18 186 H238 L248 214 Z" fill="#2d5f86"/>',
             '  <g mask="url(#reflectionMask)"><use href="#temple" transform="matrix(1 0 0 -0.55 0 288.3)"/></g>',
             '  <path d="M40 196 h40 M140 202 h56 M60 208 h30" stroke="#8fc0e0" stroke-width="1.2" stroke-opacity="0.7"/>',
             '  <path d="M8 214 L18 186 H238 L248 214" fill="none" stroke="#2b2233" stroke-width="1.2"/>',
             '  <use href="#temple"/>',
             '  ' + palm(16, 188, 52, 4),
             '  ' + palm(240, 188, 46, -5),
             '</svg>', '']
Path(__file__).resolve().parents[1].joinpath("sites", "Angkor.svg").write_text("\n".join(svg_parts))
