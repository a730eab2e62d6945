# SPDX-License-Identifier: MIT
"""SVG art for the pictures: checked for outside references, rendered with rsvg-convert."""

from __future__ import annotations

import io
import re
import shutil
import subprocess
from pathlib import Path

import numpy as np
from PIL import Image

from picture_common import PipelineError


_FORBIDDEN_SVG = (
    (re.compile(r"<\s*(image|text|script|foreignObject|style)\b", re.I), "element"),
    (re.compile(r"""(?:xlink:)?href\s*=\s*["'](?!#)""", re.I), "external reference"),
    (re.compile(r"url\(\s*['\"]?(?!#)", re.I), "external url()"),
)


def checkSvg(text: str, source: str) -> None:
    """Enforces the art contract (256 viewBox, nothing external, no text) before rendering."""
    match = re.search(r"<svg\b[^>]*>", text)
    if not match:
        raise PipelineError(f"{source}: no <svg> element")
    root = match.group(0)
    view = re.search(r"""viewBox\s*=\s*["']([^"']*)["']""", root)
    if not view or [float(v) for v in view.group(1).replace(",", " ").split()] != [0, 0, 256, 256]:
        raise PipelineError(f"{source}: viewBox must be 0 0 256 256")
    for pattern, what in _FORBIDDEN_SVG:
        found = pattern.search(text)
        if found:
            raise PipelineError(f"{source}: forbidden {what}: {found.group(0)!r}")


def rsvgConvert() -> str:
    tool = shutil.which("rsvg-convert")
    if not tool:
        raise PipelineError("rsvg-convert not found (Debian package librsvg2-bin)")
    return tool


def renderSvg(path: Path, pixels: int) -> Image.Image:
    """Renders an SVG file to a square RGBA image of the given size."""
    try:
        text = path.read_text(encoding="utf-8")
    except (OSError, UnicodeDecodeError) as error:
        raise PipelineError(f"{path}: cannot read ({error})") from None
    checkSvg(text, str(path))
    result = subprocess.run(
        [rsvgConvert(), "-w", str(pixels), "-h", str(pixels), "-f", "png"],
        input=text.encode("utf-8"),
        capture_output=True,
        check=False,
    )
    if result.returncode != 0 or not result.stdout:
        message = result.stderr.decode("utf-8", "replace").strip()
        raise PipelineError(f"{path}: rsvg-convert failed: {message}")
    image = Image.open(io.BytesIO(result.stdout))
    image.load()
    return image.convert("RGBA")


def opaqueBox(image: Image.Image, threshold: int = 128) -> tuple[int, int, int, int] | None:
    """Bounding box of the pixels whose alpha reaches the threshold (soft shadows fall outside)."""
    alpha = np.asarray(image.getchannel("A"))
    rows = np.flatnonzero((alpha >= threshold).any(axis=1))
    cols = np.flatnonzero((alpha >= threshold).any(axis=0))
    if rows.size == 0:
        return None
    return int(cols[0]), int(rows[0]), int(cols[-1]) + 1, int(rows[-1]) + 1
