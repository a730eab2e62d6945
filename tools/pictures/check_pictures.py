#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Checks the built pictures against what the program's decoder and the platforms expect:
baseline 3-component JPEGs of the right sizes without metadata, a five-image program icon, and
the desktop PNG. Prints one line per fault and exits 1 if there is any."""

from __future__ import annotations

import argparse
import io
import sys
from pathlib import Path

from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parent))
import pictures as pic  # noqa: E402

REPO = Path(__file__).resolve().parents[2]


def expectedJpegs(assets: Path) -> list[tuple[Path, int, int]]:
    out = []
    for k, suffix in pic.DENSITIES:
        for site in pic.SITES:
            out.append((assets / "pictures/sites" / f"{site.material}{suffix}.jpg", 256 * k, 256 * k))
            out.append((assets / "pictures/icons" / f"{site.material}{suffix}.jpg", 64 * k, 64 * k))
        out.append((assets / f"pictures/velmora{suffix}.jpg", 256 * k, 128 * k))
        out.append((assets / f"pictures/dialog{suffix}.jpg", 120 * k, 184 * k))
    out.append((assets / "pictures/preview.jpg", 170, 129))
    return out


def checkJpeg(data: bytes, width: int, height: int) -> list[str]:
    try:
        info = pic.describeJpeg(data)
    except pic.PipelineError as error:
        return [str(error)]
    faults = []
    if not info["baseline"]:
        faults.append("not baseline (SOF0)")
    if info["components"] != 3:
        faults.append(f"{info['components']} components, expected 3")
    if (info["width"], info["height"]) != (width, height):
        faults.append(f"{info['width']}x{info['height']}, expected {width}x{height}")
    if info["extra"]:
        faults.append("metadata markers " + ", ".join(f"0x{m:02X}" for m in info["extra"]))
    try:
        with Image.open(io.BytesIO(data)) as image:
            image.load()
    except Exception as error:  # any decoder complaint is a fault of the file
        faults.append(f"does not decode: {error}")
    return faults


def checkIco(data: bytes) -> list[str]:
    try:
        images = pic.decodeIco(data)
    except pic.PipelineError as error:
        return [str(error)]
    found = [(i["width"], i["height"], i["bits"], i["png"]) for i in images]
    expected = [(s, s, 32, False) for s in (16, 24, 32, 48)] + [(256, 256, 32, True)]
    if found != expected:
        return [f"icon images {found}, expected 16, 24, 32 and 48 px at 32 bits and 256 px as PNG"]
    return []


def checkPng(data: bytes) -> list[str]:
    try:
        with Image.open(io.BytesIO(data)) as image:
            image.load()
            if image.format != "PNG" or image.size != (256, 256) or image.mode != "RGBA":
                return [f"{image.format} {image.size} {image.mode}, expected a 256x256 RGBA PNG"]
    except Exception as error:
        return [f"does not decode: {error}"]
    return []


def check(assets: Path) -> list[str]:
    faults = []

    def read(path: Path) -> bytes | None:
        try:
            return path.read_bytes()
        except OSError:
            faults.append(f"{path}: missing")
            return None

    for path, width, height in expectedJpegs(assets):
        data = read(path)
        if data is not None:
            faults += [f"{path}: {f}" for f in checkJpeg(data, width, height)]
    icoPath = assets / "icon/velmora3d.ico"
    data = read(icoPath)
    if data is not None:
        faults += [f"{icoPath}: {f}" for f in checkIco(data)]
    pngPath = assets / "icon/velmora3d.png"
    data = read(pngPath)
    if data is not None:
        faults += [f"{pngPath}: {f}" for f in checkPng(data)]
    return faults


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", type=Path, default=REPO / "assets")
    args = parser.parse_args(argv)
    faults = check(args.assets)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
