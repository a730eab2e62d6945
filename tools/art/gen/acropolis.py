#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes sites/Acropolis.svg: the Parthenon's colonnades are placed by computation."""
from pathlib import Path

out = []
add = out.append

FRONT_L, FRONT_R = 58, 122
SIDE_R = 204
BASE_F, BASE_S = 152, 149      # column foot at the front corner / far end
TOP_F, TOP_S = 100, 105        # capital top


def lerp(a, b, t):
    return a + (b - a) * t


# Rock with its fortification wall: a craggy outcrop, lit on the left.
add('<path d="M8 216 L16 210 L24 208 L28 200 L34 196 L36 186 L42 180 L44 170 L212 168 L216 178 L222 184 L224 194 L232 198 L238 206 L248 216 Z" fill="#a3825a" stroke="#2b2233" stroke-width="1.4" stroke-linejoin="round"/>')
add('<path d="M8 216 L16 210 L24 208 L28 200 L34 196 L36 186 L42 180 L44 170 L104 169 L88 176 L78 186 L70 192 L62 204 L54 216 Z" fill="#c9a677"/>')
add('<path d="M150 178 L160 190 L156 204 L166 216 L190 216 L184 200 L188 186 L176 176 Z" fill="#8e6f4b"/>')
add('<path d="M44 170 L212 168 L214 178 L43 180 Z" fill="#e0c9a0"/>')
add('<path d="M43 180 L214 178" stroke="#8d6d48" stroke-width="1.2" fill="none"/>')
add('<path d="M60 170 v10 M78 170 v10 M96 170 v10 M114 170 v10 M132 170 v10 M150 170 v10 M168 170 v10 M186 170 v10 M204 170 v10" stroke="#b39368" stroke-width="1" fill="none"/>')
add('<path d="M50 186 l-6 12 M84 184 l-4 10 l3 8 M120 182 l2 12 M140 184 l-3 16 M200 184 l6 14 M214 190 l4 10" stroke="#7a5c3c" stroke-width="1.2" fill="none" stroke-linecap="round"/>')
# Olive trees and cypresses at the foot.
add('<g fill="#3e6a35"><circle cx="24" cy="204" r="7"/><circle cx="34" cy="202" r="6"/><circle cx="232" cy="204" r="7"/><path d="M220 202 q4 -22 8 0 Z"/></g>')
add('<g fill="#5b8c4a"><circle cx="22" cy="202" r="4"/><circle cx="230" cy="202" r="4"/></g>')

# Steps (crepidoma).
for i, (dy, shade) in enumerate(((0, "#e4dccb"), (4, "#d6cdb9"), (8, "#c7bea9"))):
    add(f'<path d="M{FRONT_L - 2 - 2 * i} {BASE_F + dy} L{SIDE_R + 2 + 2 * i} {BASE_S + dy} '
        f'L{SIDE_R + 2 + 2 * i} {BASE_S + dy + 4} L{FRONT_L - 2 - 2 * i} {BASE_F + dy + 4} Z" fill="{shade}" '
        f'stroke="#2b2233" stroke-width="1"/>')

# Cella wall behind the colonnades (the temple is roofless, so it shows through).
add(f'<path d="M{FRONT_L + 6} {BASE_F} L{FRONT_L + 6} {TOP_F + 8} L{SIDE_R - 6} {TOP_S + 8} '
    f'L{SIDE_R - 6} {BASE_S} Z" fill="#4a4038"/>')

# Front colonnade: 8 columns.
cols = []
for i in range(8):
    cx = lerp(FRONT_L + 3.5, FRONT_R - 3.5, i / 7)
    cols.append((cx, 3.0, BASE_F, TOP_F, "front"))
# Side colonnade: 12 more, slowly foreshortened.
n = 12
for i in range(1, n + 1):
    t = i / n
    cx = lerp(FRONT_R - 3.5, SIDE_R - 3, t ** 0.92)
    cols.append((cx, 2.4, lerp(BASE_F, BASE_S, t), lerp(TOP_F, TOP_S, t), "side"))
for cx, hw, base, top, kind in cols:
    lit = "#f4efe4" if kind == "front" else "#e6dfd0"
    dark = "#c9c2b4" if kind == "front" else "#b9b1a2"
    add(f'<rect x="{cx - hw:.1f}" y="{top:.1f}" width="{2 * hw:.1f}" height="{base - top:.1f}" fill="{lit}"/>')
    add(f'<rect x="{cx + hw * 0.15:.1f}" y="{top:.1f}" width="{hw * 0.85:.1f}" height="{base - top:.1f}" fill="{dark}"/>')
    add(f'<rect x="{cx - hw - 1:.1f}" y="{top - 2:.1f}" width="{2 * hw + 2:.1f}" height="2.2" fill="{dark}"/>')

# Entablature: architrave and frieze along front and side.
E = 12
add(f'<path d="M{FRONT_L - 2} {TOP_F - 2} L{FRONT_R + 1} {TOP_F - 2} L{FRONT_R + 1} {TOP_F - 2 - E} L{FRONT_L - 2} {TOP_F - 2 - E} Z" fill="#ece5d6"/>')
add(f'<path d="M{FRONT_R + 1} {TOP_F - 2} L{SIDE_R + 1} {TOP_S - 2} L{SIDE_R + 1} {TOP_S - 2 - E + 2} L{FRONT_R + 1} {TOP_F - 2 - E} Z" fill="#cfc7b7"/>')
add(f'<path d="M{FRONT_L - 2} {TOP_F - 7} L{FRONT_R + 1} {TOP_F - 7} L{SIDE_R + 1} {TOP_S - 6}" stroke="#a79f8f" stroke-width="1" fill="none"/>')
# Triglyph marks on the frieze.
for i in range(15):
    x = lerp(FRONT_L + 1, FRONT_R - 2, i / 14)
    add(f'<rect x="{x:.1f}" y="{TOP_F - 12}" width="1.6" height="4" fill="#9d9484"/>')
for i in range(1, 22):
    t = i / 22
    x = lerp(FRONT_R + 1, SIDE_R - 1, t)
    y = lerp(TOP_F - 12, TOP_S - 11, t)
    add(f'<rect x="{x:.1f}" y="{y:.1f}" width="1.4" height="3.6" fill="#8f8676"/>')
# Pediment over the front, its right end broken off as it is today.
peak = (FRONT_L + FRONT_R) / 2
add(f'<path d="M{FRONT_L - 4} {TOP_F - 2 - E} L{peak:.1f} {TOP_F - 2 - E - 18} L{FRONT_R - 6} {TOP_F - 2 - E - 5} '
    f'L{FRONT_R - 10} {TOP_F - 2 - E - 2} L{FRONT_R + 2} {TOP_F - 2 - E} Z" fill="#ece5d6" stroke="#2b2233" stroke-width="1.4" stroke-linejoin="round"/>')
add(f'<path d="M{FRONT_L + 6} {TOP_F - 2 - E - 2} L{peak:.1f} {TOP_F - 2 - E - 13} L{FRONT_R - 14} {TOP_F - 2 - E - 4}" fill="none" stroke="#b3aa99" stroke-width="1.2"/>')
# Outline of the whole temple so it reads over the map.
add(f'<path d="M{FRONT_L - 2} {BASE_F} L{FRONT_L - 2} {TOP_F - 2 - E} L{FRONT_R + 1} {TOP_F - 2 - E} '
    f'L{SIDE_R + 1} {TOP_S - 2 - E + 2} L{SIDE_R + 1} {BASE_S} M{FRONT_R + 1} {TOP_F - 2 - E} L{FRONT_R + 1} {TOP_F - 2}" '
    f'fill="none" stroke="#2b2233" stroke-width="1.4" stroke-linejoin="round"/>')

svg = '''<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">
  <defs>
    <filter id="soft" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="4"/></filter>
  </defs>
  <ellipse cx="128" cy="214" rx="118" ry="10" fill="#0c1018" fill-opacity="0.5" filter="url(#soft)"/>
''' + "\n".join("  " + line for line in out) + "\n</svg>\n"
Path(__file__).resolve().parents[1].joinpath("sites", "Acropolis.svg").write_text(svg)
