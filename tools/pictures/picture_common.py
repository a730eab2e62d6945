# SPDX-License-Identifier: MIT
"""What every picture step shares: the error it raises, the site table, densities and fonts."""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path

from PIL import ImageFont


class PipelineError(Exception):
    """A bad or missing input; the message says which file and why."""


@dataclass(frozen=True)
class Site:
    material: str
    name: str
    latitude: float
    longitude: float


# The program's one list of sites, which the build and the C++ tables read too.
SITE_LIST = Path(__file__).resolve().parent.parent.parent / "src" / "scene" / "sites.txt"


def readSites(path: Path = SITE_LIST) -> tuple[Site, ...]:
    """The sites of the list in catalogue order: index i is material i of both picture libraries."""
    sites = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = [f.strip() for f in line.split("|")]
        try:
            material, name, latitude, longitude, status = fields
            if status not in ("official", "finalist"):
                raise ValueError(status)
            sites.append(Site(material, name, float(latitude), float(longitude)))
        except ValueError as error:
            raise PipelineError(f"{path}:{number}: not \"Material | Name | lat | lon | official\": {error}")
    return tuple(sites)


SITES: tuple[Site, ...] = readSites()

JPEG_QUALITY = 90
# Pixel densities of the HUD pictures and their file-name suffixes: the 2x set serves screens
# from 1.5 times the usual density on (the program picks per view).
DENSITIES = ((1, ""), (2, "_2x"))

FONT_DIRS = (Path("/usr/share/fonts/truetype/play"), Path("/usr/share/fonts/truetype/dejavu"))
NAME_FONT = "Play-Bold.ttf"
WORDMARK_FONT = "Play-Bold.ttf"


def fontPath(fileName: str) -> Path:
    for folder in FONT_DIRS:
        candidate = folder / fileName
        if candidate.is_file():
            return candidate
    raise PipelineError(f"font {fileName} not found in {', '.join(map(str, FONT_DIRS))}")


def loadFont(fileName: str, size: int) -> ImageFont.FreeTypeFont:
    return ImageFont.truetype(str(fontPath(fileName)), size)
