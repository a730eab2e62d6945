# SPDX-License-Identifier: MIT
"""Earth maps for the pictures: decoding, sampling and the crop around a site."""

from __future__ import annotations

import io
import math
from dataclasses import dataclass
from pathlib import Path

import numpy as np
from PIL import Image

from picture_common import PipelineError, Site


@dataclass
class EarthMap:
    """An equirectangular RGB map; westEdge is the longitude of the picture's left edge."""

    pixels: np.ndarray  # float32, H x W x 3, 0..255
    westEdge: float

    @property
    def width(self) -> int:
        return self.pixels.shape[1]

    @property
    def height(self) -> int:
        return self.pixels.shape[0]


def decodeMap(data: bytes, source: str, westEdge: float = 0.0) -> EarthMap:
    """Decodes a 2:1 world map; any other shape or undecodable bytes raise PipelineError."""
    try:
        with Image.open(io.BytesIO(data)) as image:
            image.load()
            rgb = image.convert("RGB")
    except Exception as error:  # PIL raises several unrelated types for bad bytes
        raise PipelineError(f"{source}: not a readable picture ({error})") from None
    width, height = rgb.size
    if width < 16 or width != 2 * height:
        raise PipelineError(f"{source}: {width}x{height} is not a 2:1 equirectangular map")
    return EarthMap(np.asarray(rgb, dtype=np.float32), westEdge)


def loadMap(path: Path, westEdge: float = 0.0) -> EarthMap:
    try:
        data = path.read_bytes()
    except OSError as error:
        raise PipelineError(f"{path}: cannot read map ({error.strerror})") from None
    return decodeMap(data, str(path), westEdge)


def mapPixelOf(earth: EarthMap, latitude: float, longitude: float) -> tuple[float, float]:
    """Continuous pixel coordinates (pixel i spans [i, i+1)) of a point, x wrapped into [0, W)."""
    x = ((longitude - earth.westEdge) % 360.0) / 360.0 * earth.width
    y = (90.0 - latitude) / 180.0 * earth.height
    return x, y


def sampleMap(earth: EarthMap, latitude: np.ndarray, longitude: np.ndarray) -> np.ndarray:
    """Bilinear samples at arrays of coordinates; wraps east-west and clamps at the poles."""
    w, h = earth.width, earth.height
    x = ((longitude - earth.westEdge) % 360.0) / 360.0 * w - 0.5
    y = np.clip((90.0 - latitude) / 180.0 * h - 0.5, 0.0, h - 1.0)
    x0 = np.floor(x)
    y0 = np.floor(y)
    fx = (x - x0)[..., None]
    fy = (y - y0)[..., None]
    xi0 = x0.astype(np.int64) % w
    xi1 = (xi0 + 1) % w
    yi0 = y0.astype(np.int64)
    yi1 = np.minimum(yi0 + 1, h - 1)
    p = earth.pixels
    top = p[yi0, xi0] * (1 - fx) + p[yi0, xi1] * fx
    bottom = p[yi1, xi0] * (1 - fx) + p[yi1, xi1] * fx
    return top * (1 - fy) + bottom * fy


def mapCrop(earth: EarthMap, site: Site, size: int, latSpan: float) -> np.ndarray:
    """A size x size view centred on the site, latSpan degrees tall, with the longitude span
    widened by 1/cos(latitude) so that land shapes keep their true proportions."""
    half = latSpan / 2.0
    lonHalf = half / max(math.cos(math.radians(site.latitude)), 0.2)
    t = (np.arange(size, dtype=np.float64) + 0.5) / size
    lat = site.latitude + half - t * latSpan
    lon = site.longitude - lonHalf + t * 2 * lonHalf
    latGrid, lonGrid = np.meshgrid(lat, lon, indexing="ij")
    return sampleMap(earth, latGrid, lonGrid)


def toImage(pixels: np.ndarray) -> Image.Image:
    return Image.fromarray(np.clip(np.rint(pixels), 0, 255).astype(np.uint8), "RGB")
