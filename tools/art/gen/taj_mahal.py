#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes sites/TajMahal.svg: the mausoleum is symmetric, so parts are placed by computation."""
from pathlib import Path

out = []
add = out.append
OUT = 'stroke="#2b2233" stroke-width="1.4" stroke-linejoin="round"'
LIT, SHADE, DEEP, LINE = "#f5f2ea", "#d6cfc1", "#b8ad9b", "#9d927f"


def onion(x, base, r, h, fill, extra=OUT):
    return (f'<path d="M{x - r * 0.8:.1f} {base} C{x - r * 1.25:.1f} {base - h * 0.35:.1f} {x - r * 0.9:.1f} '
            f'{base - h * 0.8:.1f} {x} {base - h:.1f} C{x + r * 0.9:.1f} {base - h * 0.8:.1f} '
            f'{x + r * 1.25:.1f} {base - h * 0.35:.1f} {x + r * 0.8:.1f} {base} Z" fill="{fill}" {extra}/>')


def minaret(x, foot, top, w):
    parts = [f'<path d="M{x - w / 2:.1f} {foot} L{x - w * 0.38:.1f} {top} L{x + w * 0.38:.1f} {top} L{x + w / 2:.1f} {foot} Z" fill="{LIT}" {OUT}/>',
             f'<path d="M{x:.1f} {foot} L{x:.1f} {top} L{x + w * 0.38:.1f} {top} L{x + w / 2:.1f} {foot} Z" fill="{SHADE}"/>']
    span = foot - top
    for f in (0.33, 0.66, 1.0):
        y = foot - span * f
        parts.append(f'<rect x="{x - w * 0.7:.1f}" y="{y - 2:.1f}" width="{w * 1.4:.1f}" height="3.5" fill="{LIT}" {OUT}/>')
    # Kiosk on top.
    parts.append(f'<rect x="{x - w * 0.42:.1f}" y="{top - 8:.1f}" width="{w * 0.84:.1f}" height="6" fill="{LIT}" {OUT}/>')
    parts.append(onion(x, top - 8, w * 0.55, w * 0.95, LIT))
    parts.append(f'<path d="M{x} {top - 8 - w * 0.95:.1f} v-4" stroke="#e0b54a" stroke-width="1.4"/>')
    return "".join(parts)


def chattri(x, base):
    return (f'<rect x="{x - 7}" y="{base - 10}" width="14" height="10" fill="{LIT}" {OUT}/>'
            f'<path d="M{x - 4} {base} v-7 M{x} {base} v-7 M{x + 4} {base} v-7" stroke="{DEEP}" stroke-width="1.2"/>'
            f'<rect x="{x - 9}" y="{base - 12}" width="18" height="3" fill="{LIT}" {OUT}/>'
            + onion(x, base - 12, 8, 13, LIT)
            + f'<path d="M{x} {base - 25} v-4" stroke="#e0b54a" stroke-width="1.4"/>')


def niche(x, y, w, h, fill=DEEP):
    """A pointed-arch recess with its foot at y."""
    r = w / 2
    return (f'<path d="M{x - r:.1f} {y} V{y - h + r * 1.2:.1f} Q{x - r:.1f} {y - h + r * 0.2:.1f} {x} {y - h} '
            f'Q{x + r:.1f} {y - h + r * 0.2:.1f} {x + r:.1f} {y - h + r * 1.2:.1f} V{y} Z" fill="{fill}"/>')


# Cypress rows and garden at the foot.
add('<path d="M14 214 L24 200 L232 200 L242 214 Z" fill="#5b8c4a"/>')
add('<path d="M112 214 L118 200 L138 200 L144 214 Z" fill="#3d7fb0"/>')
add('<path d="M118 200 L138 200 L139 203 L117 203 Z" fill="#8fc0e0"/>')
for cx in (24, 40, 216, 232):
    add(f'<path d="M{cx} 212 C{cx - 5} 200 {cx - 3} 190 {cx} 182 C{cx + 3} 190 {cx + 5} 200 {cx} 212 Z" fill="#2f5429"/>')
# Rear minarets, then the plinth with the front pair.
add(minaret(62, 186, 88, 9))
add(minaret(194, 186, 88, 9))
add(f'<rect x="20" y="184" width="216" height="16" fill="{LIT}" {OUT}/>')
add(f'<rect x="128" y="185" width="107" height="14" fill="{SHADE}"/>')
add(f'<path d="M26 192 h204" stroke="{LINE}" stroke-width="1"/>')
# Main block with chamfered corners.
add(f'<path d="M74 184 V116 L86 110 H170 L182 116 V184 Z" fill="{LIT}" {OUT}/>')
add(f'<path d="M128 110 H170 L182 116 V184 H128 Z" fill="{SHADE}"/>')
add('<path d="M74 116 L86 110 V184 H74 Z" fill="#e9e4d8"/>')
add(f'<path d="M170 110 L182 116 V184 H170 Z" fill="{DEEP}"/>')
# Great central iwan and its frame.
add(f'<rect x="106" y="114" width="44" height="70" fill="#ece7dc" {OUT}/>')
add('<rect x="128" y="115" width="21" height="68" fill="#d9d2c4"/>')
add(niche(128, 184, 30, 60, "#a79c88"))
add(niche(128, 184, 22, 50, "#857a68"))
add('<path d="M120 184 V160 h16 V184" fill="#6f6556"/>')
# Side niches, two storeys.
for cx in (93, 163):
    fill = "#c9c0af" if cx < 128 else "#a99e8b"
    add(niche(cx, 146, 14, 28, fill))
    add(niche(cx, 182, 14, 30, fill))
for cx in (80, 176):
    add(niche(cx, 146, 7, 22, "#bdb3a1"))
    add(niche(cx, 182, 7, 24, "#bdb3a1"))
# Drum and the great onion dome.
add(f'<rect x="98" y="98" width="60" height="14" fill="{LIT}" {OUT}/>')
add(f'<rect x="128" y="99" width="29" height="12" fill="{SHADE}"/>')
add(onion(128, 99, 34, 66, LIT))
add(onion(128, 99, 34, 66, "url(#domeShade)", ""))
add('<path d="M128 33 V22" stroke="#e0b54a" stroke-width="2"/><circle cx="128" cy="27" r="2" fill="#e0b54a"/>')
add('<path d="M124 22 Q128 16 132 22" fill="none" stroke="#e0b54a" stroke-width="1.6"/>')
add(chattri(92, 110))
add(chattri(164, 110))
add(minaret(32, 192, 80, 10))
add(minaret(224, 192, 80, 10))

defs = '''
    <filter id="soft" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="4"/></filter>
    <linearGradient id="domeShade" x1="0" y1="0" x2="1" y2="0.3">
      <stop offset="0.35" stop-color="#8c8270" stop-opacity="0"/><stop offset="1" stop-color="#8c8270" stop-opacity="0.55"/>
    </linearGradient>
'''
svg = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">\n  <defs>'
       + defs + '  </defs>\n'
       '  <ellipse cx="128" cy="213" rx="118" ry="9" fill="#0c1018" fill-opacity="0.5" filter="url(#soft)"/>\n'
       + "\n".join("  " + line for line in out) + "\n</svg>\n")
Path(__file__).resolve().parents[1].joinpath("sites", "TajMahal.svg").write_text(svg)
