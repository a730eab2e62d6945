#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes sites/Colosseum.svg: the arcades follow the ellipse, which is tedious by hand."""
import math
from pathlib import Path

CX, RX, RY, TOP, H = 128, 106, 30, 96, 74
TIERS = [(0.0, 0.19), (0.19, 0.46), (0.46, 0.73), (0.73, 1.0)]
RUIN_A, RUIN_B = math.radians(38), math.radians(62)
BAYS = 22
N = 120


def pt(theta, frac):
    return CX + RX * math.sin(theta), TOP + RY * math.cos(theta) + H * frac


def wallTop(theta):
    # The outer ring is lost on the right, so the wall steps down there.
    if theta > RUIN_B:
        return 0.46
    if theta > RUIN_A:
        return 0.19
    return 0.0


def fmt(points):
    return " ".join(f"{x:.1f},{y:.1f}" for x, y in points)


thetas = [-math.pi / 2 + math.pi * i / N for i in range(N + 1)]
top, prev = [], None
for t in thetas:
    f = wallTop(t)
    if prev is not None and f != prev:
        # A broken, stepped edge rather than a clean cut.
        x = pt(t, 0)[0]
        y0, y1 = pt(t, prev)[1], pt(t, f)[1]
        top += [(x - 3, y0), (x - 1, y0 + (y1 - y0) * 0.3), (x - 4, y0 + (y1 - y0) * 0.55),
                (x + 1, y0 + (y1 - y0) * 0.8), (x, y1)]
    top.append(pt(t, f))
    prev = f
face = top + [pt(t, 1.0) for t in reversed(thetas)]

openings = []
for tier, (a, b) in enumerate(TIERS):
    for i in range(BAYS):
        t0 = -math.pi / 2 + math.pi * (i + 0.5) / BAYS
        half = math.pi / BAYS * 0.33
        if wallTop(t0 - half * 1.5) > a + 1e-6 or wallTop(t0 + half * 1.5) > a + 1e-6:
            continue
        x1, x2 = pt(t0 - half, 0)[0], pt(t0 + half, 0)[0]
        if x2 - x1 < 2.0:
            continue
        if tier == 0:
            if i % 2:
                continue
            ya, yb = pt(t0, a + 0.07)[1], pt(t0, a + 0.13)[1]
            w = (x2 - x1) * 0.5
            openings.append(f'<rect x="{x1 + w / 2:.1f}" y="{ya:.1f}" width="{w:.1f}" height="{yb - ya:.1f}"/>')
            continue
        ytop, ybot = pt(t0, a + 0.045)[1], pt(t0, b - 0.012)[1]
        r = (x2 - x1) / 2
        ys = ytop + r
        openings.append(
            f'<path d="M{x1:.1f} {ybot:.1f} L{x1:.1f} {ys:.1f} A{r:.1f} {r:.1f} 0 0 1 {x2:.1f} {ys:.1f} L{x2:.1f} {ybot:.1f} Z"/>')

ledges = []
for a, _ in TIERS[1:]:
    pts = [pt(t, a) for t in thetas if wallTop(t) <= a + 1e-6]
    ledges.append("M" + " L".join(f"{x:.1f} {y:.1f}" for x, y in pts))

svg = f'''<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">
  <defs>
    <filter id="soft" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="4"/></filter>
    <linearGradient id="face" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#f0dcb2"/><stop offset="0.45" stop-color="#e2c796"/><stop offset="1" stop-color="#a9875c"/>
    </linearGradient>
  </defs>
  <ellipse cx="128" cy="{TOP + H + RY - 2}" rx="116" ry="13" fill="#0c1018" fill-opacity="0.5" filter="url(#soft)"/>
  <!-- the paved ground around it -->
  <ellipse cx="{CX}" cy="{TOP + H - 2}" rx="{RX + 14}" ry="{RY + 8}" fill="#8a8a68" fill-opacity="0.6"/>
  <ellipse cx="{CX - 20}" cy="{TOP + H + 4}" rx="{RX - 20}" ry="{RY}" fill="#a39b80" fill-opacity="0.5"/>
  <!-- inside of the bowl: back wall, seating tiers, arena with its underground walls -->
  <ellipse cx="{CX}" cy="{TOP}" rx="{RX}" ry="{RY}" fill="#d2b386" stroke="#2b2233" stroke-width="1.6"/>
  <ellipse cx="{CX}" cy="{TOP + 9}" rx="{RX - 7}" ry="{RY - 7}" fill="#b08e63"/>
  <ellipse cx="{CX}" cy="{TOP + 11}" rx="{RX - 18}" ry="{RY - 11}" fill="#c9aa7c"/>
  <ellipse cx="{CX}" cy="{TOP + 12}" rx="{RX - 32}" ry="{RY - 15}" fill="#a3835a"/>
  <ellipse cx="{CX}" cy="{TOP + 13}" rx="{RX - 48}" ry="{RY - 19}" fill="#8a6c4b"/>
  <g fill="none" stroke="#5e4833" stroke-width="1.3">
    <path d="M{CX - 52} {TOP + 13} L{CX + 52} {TOP + 13}"/>
    <path d="M{CX - 44} {TOP + 9} L{CX + 44} {TOP + 9} M{CX - 44} {TOP + 17} L{CX + 44} {TOP + 17}"/>
  </g>
  <!-- outer wall -->
  <polygon points="{fmt(face)}" fill="url(#face)"/>
  <g fill="none" stroke="#8a6b45" stroke-width="1.4">
    {chr(10).join('    <path d="' + d + '"/>' for d in ledges).strip()}
  </g>
  <g fill="#3d2e22" fill-opacity="0.88">
    {(chr(10) + '    ').join(openings)}
  </g>
  <polygon points="{fmt(face)}" fill="none" stroke="#2b2233" stroke-width="1.8" stroke-linejoin="round"/>
</svg>
'''
Path(__file__).resolve().parents[1].joinpath("sites", "Colosseum.svg").write_text(svg)
