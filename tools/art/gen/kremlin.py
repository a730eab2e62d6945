#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes sites/Kremlin.svg: the Saviour Tower and wall, with the cathedral's onion domes."""
from pathlib import Path

out = []
add = out.append
OUTLINE = 'stroke="#2b2233" stroke-width="1.4" stroke-linejoin="round"'


def onion(x, base, r, fill, extra=""):
    return (f'<path d="M{x - r * 0.75:.1f} {base} C{x - r * 1.35:.1f} {base - r * 0.6:.1f} {x - r * 0.9:.1f} '
            f'{base - r * 1.45:.1f} {x} {base - r * 2.3:.1f} C{x + r * 0.9:.1f} {base - r * 1.45:.1f} '
            f'{x + r * 1.35:.1f} {base - r * 0.6:.1f} {x + r * 0.75:.1f} {base} Z" fill="{fill}" {extra}/>')


def dome(x, base, r, fill, shaded=True):
    r *= 1.25
    parts = [onion(x, base, r, fill, OUTLINE)]
    if shaded:
        parts.append(onion(x, base, r, "url(#shadeR)"))
    parts.append(spike(x, base - r * 2.3))
    return "".join(parts)


def spike(x, top, h=7):
    return f'<path d="M{x} {top} V{top - h}" stroke="#f2c14e" stroke-width="1.6"/><circle cx="{x}" cy="{top - h}" r="1.4" fill="#f2c14e"/>'


def drum(x, top, bottom, w, lit="#c8503c", dark="#8e3027"):
    return (f'<rect x="{x - w / 2:.1f}" y="{top}" width="{w}" height="{bottom - top}" fill="{lit}" {OUTLINE}/>'
            f'<rect x="{x:.1f}" y="{top + 0.7}" width="{w / 2 - 0.7:.1f}" height="{bottom - top - 1.4:.1f}" fill="{dark}"/>'
            f'<path d="M{x - w / 2:.1f} {top + 4} h{w}" stroke="#f2ede2" stroke-width="1.6"/>')


defs = '''
    <filter id="soft" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="4"/></filter>
    <pattern id="greenGold" width="7" height="7" patternUnits="userSpaceOnUse" patternTransform="rotate(35)">
      <rect width="7" height="7" fill="#4f9a6e"/><rect width="3.5" height="7" fill="#f2c14e"/></pattern>
    <pattern id="redWhite" width="7" height="7" patternUnits="userSpaceOnUse" patternTransform="rotate(-35)">
      <rect width="7" height="7" fill="#d2483a"/><rect width="3" height="7" fill="#f4efe4"/></pattern>
    <pattern id="blueWhite" width="7" height="7" patternUnits="userSpaceOnUse" patternTransform="rotate(40)">
      <rect width="7" height="7" fill="#3f6fb5"/><rect width="3" height="7" fill="#f4efe4"/></pattern>
    <pattern id="greenRed" width="5" height="5" patternUnits="userSpaceOnUse" patternTransform="rotate(90)">
      <rect width="5" height="5" fill="#3f8a5e"/><rect width="2.2" height="5" fill="#d2483a"/></pattern>
    <linearGradient id="shadeR" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0.45" stop-color="#000" stop-opacity="0"/><stop offset="1" stop-color="#000" stop-opacity="0.35"/></linearGradient>
'''

# Red Square paving.
add('<path d="M10 214 L18 196 L238 196 L246 214 Z" fill="#8c8a90"/>')
add('<path d="M18 196 L238 196 L240 200 L16 200 Z" fill="#a5a3a8"/>')
# Kremlin wall with swallowtail merlons.
add(f'<rect x="14" y="162" width="138" height="34" fill="#b8483a" {OUTLINE}/>')
merlons = []
x = 16
while x < 148:
    merlons.append(f'M{x} 162 V154 L{x + 2.5} 157 L{x + 5} 154 V162 Z')
    x += 9
add(f'<path d="{" ".join(merlons)}" fill="#b8483a" {OUTLINE}/>')
add('<path d="M14 174 H152 M14 186 H152" stroke="#8e3027" stroke-width="1"/>')
# Saviour Tower.
tx = 74
add(f'<rect x="{tx - 16}" y="124" width="32" height="72" fill="#c8503c" {OUTLINE}/>')
add(f'<rect x="{tx}" y="125" width="15" height="70" fill="#9b3529"/>')
add(f'<path d="M{tx - 8} 196 V178 a8 8 0 0 1 16 0 V196 Z" fill="#3b2027"/>')
add(f'<rect x="{tx - 18}" y="118" width="36" height="7" fill="#f2ede2" {OUTLINE}/>')
add(f'<rect x="{tx - 12}" y="96" width="24" height="22" fill="#c8503c" {OUTLINE}/>')
add(f'<rect x="{tx}" y="97" width="11" height="20" fill="#9b3529"/>')
add(f'<circle cx="{tx}" cy="107" r="8" fill="#f2ede2" stroke="#f2c14e" stroke-width="1.8"/>')
add(f'<path d="M{tx} 107 L{tx} 101.5 M{tx} 107 L{tx + 4} 108" stroke="#2b2233" stroke-width="1.2"/>')
add(f'<rect x="{tx - 10}" y="86" width="20" height="10" fill="#f2ede2" {OUTLINE}/>')
add(f'<rect x="{tx - 8}" y="76" width="16" height="10" fill="#c8503c" {OUTLINE}/>')
add(f'<path d="M{tx - 9} 76 L{tx} 42 L{tx + 9} 76 Z" fill="#4f9a6e" {OUTLINE}/>')
add(f'<path d="M{tx} 42 L{tx + 9} 76 L{tx} 76 Z" fill="#36704f"/>')
add(f'<path d="M{tx} 42 V36" stroke="#f2c14e" stroke-width="1.6"/>')
add(f'<path d="M{tx} 24 L{tx + 2.4} 31 L{tx + 9} 31 L{tx + 3.6} 35 L{tx + 5.8} 42 L{tx} 38 L{tx - 5.8} 42 L{tx - 3.6} 35 L{tx - 9} 31 L{tx - 2.4} 31 Z" fill="#e0322a" stroke="#7a1512" stroke-width="1"/>')

# Cathedral on the right: base, drums, domes; the back row first.
add(f'<rect x="140" y="150" width="100" height="46" fill="#c8503c" {OUTLINE}/>')
add('<rect x="190" y="151" width="49" height="44" fill="#9b3529"/>')
add('<path d="M146 196 V170 a6 6 0 0 1 12 0 V196 M164 196 V170 a6 6 0 0 1 12 0 V196 M200 196 V170 a6 6 0 0 1 12 0 V196 M218 196 V170 a6 6 0 0 1 12 0 V196" fill="#7a2a22" stroke="#f2ede2" stroke-width="1.4"/>')
add('<path d="M140 158 H240" stroke="#f2ede2" stroke-width="2"/>')
# Central tent tower.
add(drum(190, 96, 150, 20))
add(f'<path d="M180 96 L190 52 L200 96 Z" fill="#e9d28c" {OUTLINE}/>')
add('<path d="M190 52 L200 96 L190 96 Z" fill="#c6a65a"/>')
add('<path d="M183 84 L197 84 M185 72 L195 72" stroke="#4f9a6e" stroke-width="2"/>')
add(onion(190, 52, 4.2, "#f2c14e", OUTLINE))
add(spike(190, 42.5, 5))
# Back-left and back-right domes.
add(drum(160, 104, 150, 16))
add(dome(160, 104, 9, "url(#greenRed)", False))
add(drum(222, 110, 150, 16))
add(dome(222, 110, 9, "url(#greenGold)", False))
# Front domes.
add(drum(148, 124, 150, 18))
add(dome(148, 124, 10, "url(#greenGold)"))
add(drum(206, 126, 150, 20))
add(dome(206, 126, 11, "url(#redWhite)"))
add(drum(176, 130, 150, 17))
add(dome(176, 130, 9.5, "url(#blueWhite)"))

svg = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">\n  <defs>'
       + defs + '  </defs>\n'
       '  <ellipse cx="128" cy="212" rx="118" ry="9" fill="#0c1018" fill-opacity="0.5" filter="url(#soft)"/>\n'
       + "\n".join("  " + line for line in out) + "\n</svg>\n")
Path(__file__).resolve().parents[1].joinpath("sites", "Kremlin.svg").write_text(svg)
