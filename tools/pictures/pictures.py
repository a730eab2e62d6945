# SPDX-License-Identifier: MIT
"""Building blocks of the picture pipeline: site table, map crops, SVG rendering, JPEG and ICO output.

Everything here is deterministic for a given set of inputs and package versions, so the make-assets
step can regenerate the committed pictures byte for byte.
"""

from __future__ import annotations

import io
import math
import re
import shutil
import struct
import subprocess
from dataclasses import dataclass
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont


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


# ---------------------------------------------------------------------------------------------
# Maps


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


# ---------------------------------------------------------------------------------------------
# SVG art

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


# ---------------------------------------------------------------------------------------------
# Output


def encodeJpeg(image: Image.Image) -> bytes:
    """Baseline JFIF, 3 components, fixed quality, no EXIF or comments; 4:4:4 keeps small text
    and icon edges clean."""
    buffer = io.BytesIO()
    image.convert("RGB").save(
        buffer, "JPEG", quality=JPEG_QUALITY, subsampling=0, optimize=False, progressive=False
    )
    return buffer.getvalue()


def writeFile(path: Path, data: bytes) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    temporary = path.with_name(path.name + ".tmp")
    temporary.write_bytes(data)
    temporary.replace(path)


def jpegSegments(data: bytes) -> list[tuple[int, bytes]]:
    """The marker segments of a JPEG up to the start of scan, as (marker, payload) pairs."""
    if data[:2] != b"\xff\xd8":
        raise PipelineError("not a JPEG (no SOI marker)")
    segments = []
    pos = 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            raise PipelineError(f"bad marker at byte {pos}")
        marker = data[pos + 1]
        length = struct.unpack(">H", data[pos + 2 : pos + 4])[0]
        if length < 2 or pos + 2 + length > len(data):
            raise PipelineError(f"segment at byte {pos} runs past the end")
        segments.append((marker, data[pos + 4 : pos + 2 + length]))
        if marker == 0xDA:
            return segments
        pos += 2 + length
    raise PipelineError("no start-of-scan marker")


def describeJpeg(data: bytes) -> dict:
    """Frame type, size and component count plus the list of APPn/COM markers present."""
    info = {"baseline": False, "width": 0, "height": 0, "components": 0, "extra": []}
    for marker, payload in jpegSegments(data):
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            info["baseline"] = marker == 0xC0
            info["height"], info["width"] = struct.unpack(">HH", payload[1:5])
            info["components"] = payload[5]
        elif 0xE0 <= marker <= 0xEF or marker == 0xFE:
            tag = payload[:5]
            if not (marker == 0xE0 and tag == b"JFIF\x00"):
                info["extra"].append(marker)
    return info


ICO_PNG = "png"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def encodeIco(images: list[tuple[Image.Image, int | str]]) -> bytes:
    """An ICO file with one image per (RGBA image, format) pair.

    Format 8 stores a BMP with a palette of at most 256 colours and transparency in the AND
    mask; 32 stores a BGRA BMP with the mask derived from alpha for older readers; ICO_PNG
    stores the image as a PNG, as large icons are kept since Windows Vista.
    """
    entries = []
    blobs = []
    for image, bits in images:
        width, height = image.size
        if not (1 <= width <= 256 and 1 <= height <= 256):
            raise PipelineError(f"icon size {width}x{height} out of range")
        if bits == ICO_PNG:
            buffer = io.BytesIO()
            image.convert("RGBA").save(buffer, "PNG", optimize=False)
            blob = buffer.getvalue()
            entries.append((width, height, 0, 32, len(blob)))
            blobs.append(blob)
            continue
        rgba = np.asarray(image.convert("RGBA"))
        opaque = rgba[..., 3] >= 128
        maskStride = ((width + 31) // 32) * 4
        mask = bytearray()
        for y in range(height - 1, -1, -1):
            row = bytearray(maskStride)
            for x in range(width):
                if not opaque[y, x]:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        if bits == 8:
            quantised = Image.fromarray(rgba[..., :3].copy(), "RGB").quantize(
                colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE
            )
            palette = quantised.getpalette()[: 256 * 3]
            palette += [0] * (256 * 3 - len(palette))
            indices = np.asarray(quantised)
            stride = ((width + 3) // 4) * 4
            pixelBytes = bytearray()
            for y in range(height - 1, -1, -1):
                row = bytearray(stride)
                row[:width] = bytes(int(v) for v in indices[y])
                pixelBytes += row
            colourTable = bytearray()
            for i in range(256):
                r, g, b = palette[3 * i : 3 * i + 3]
                colourTable += bytes((b, g, r, 0))
            colours = 256
        elif bits == 32:
            pixelBytes = bytearray()
            for y in range(height - 1, -1, -1):
                for x in range(width):
                    r, g, b, a = (int(v) for v in rgba[y, x])
                    pixelBytes += bytes((b, g, r, a))
            colourTable = bytearray()
            colours = 0
        else:
            raise PipelineError(f"unsupported icon bit count {bits}")
        header = struct.pack(
            "<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0,
            len(pixelBytes) + len(mask), 0, 0, colours, 0,
        )
        blob = header + bytes(colourTable) + bytes(pixelBytes) + bytes(mask)
        entries.append((width, height, colours, bits, len(blob)))
        blobs.append(blob)
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for (width, height, colours, bits, size) in entries:
        out += struct.pack(
            "<BBBBHHII", width % 256, height % 256, colours % 256, 0, 1, bits, size, offset
        )
        offset += size
    for blob in blobs:
        out += blob
    return bytes(out)


def decodeIco(data: bytes) -> list[dict]:
    """Parses an ICO of BMP-format images back into RGBA arrays; raises PipelineError when a
    count, size or offset does not fit the bytes present."""
    if len(data) < 6:
        raise PipelineError("icon shorter than its header")
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if reserved != 0 or kind != 1 or count == 0 or 6 + 16 * count > len(data):
        raise PipelineError("not an icon directory")
    result = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack(
            "<BBBBHHII", data[6 + 16 * i : 22 + 16 * i]
        )
        w = w or 256
        h = h or 256
        if offset + size > len(data) or size < 40:
            raise PipelineError(f"icon image {i} runs past the end")
        blob = data[offset : offset + size]
        if blob.startswith(PNG_SIGNATURE):
            try:
                with Image.open(io.BytesIO(blob)) as png:
                    png.load()
                    rgba = np.asarray(png.convert("RGBA"))
            except Exception as error:
                raise PipelineError(f"icon image {i}: PNG does not decode ({error})") from None
            if rgba.shape[:2] != (h, w):
                raise PipelineError(f"icon image {i}: PNG size disagrees with its directory entry")
            result.append({"width": w, "height": h, "bits": bits, "colours": colours,
                           "planes": planes, "rgba": rgba, "png": True})
            continue
        (hsize, bw, bh, bplanes, bbits, compression, _, _, _, used, _) = struct.unpack(
            "<IiiHHIIiiII", blob[:40]
        )
        if hsize != 40 or bw != w or bh != 2 * h or bbits != bits or compression != 0:
            raise PipelineError(f"icon image {i}: header disagrees with its directory entry")
        pos = 40
        palette = None
        if bits == 8:
            n = used or 256
            palette = np.frombuffer(blob[pos : pos + 4 * n], dtype=np.uint8).reshape(n, 4)
            pos += 4 * n
            stride = ((w + 3) // 4) * 4
        elif bits == 32:
            stride = w * 4
        else:
            raise PipelineError(f"icon image {i}: unsupported bit count {bits}")
        maskStride = ((w + 31) // 32) * 4
        if pos + stride * h + maskStride * h != len(blob):
            raise PipelineError(f"icon image {i}: size does not match its pixel data")
        rgba = np.zeros((h, w, 4), dtype=np.uint8)
        for row in range(h):
            y = h - 1 - row
            line = blob[pos + row * stride : pos + (row + 1) * stride]
            maskLine = blob[pos + stride * h + row * maskStride :][:maskStride]
            for x in range(w):
                if bits == 8:
                    index = line[x]
                    if index >= len(palette):
                        raise PipelineError(f"icon image {i}: palette index out of range")
                    b, g, r, _ = palette[index]
                    transparent = maskLine[x // 8] & (0x80 >> (x % 8))
                    a = 0 if transparent else 255
                else:
                    b, g, r, a = line[4 * x : 4 * x + 4]
                rgba[y, x] = (r, g, b, a)
        result.append({"width": w, "height": h, "bits": bits, "colours": colours,
                       "planes": planes, "rgba": rgba, "png": False})
    return result


# ---------------------------------------------------------------------------------------------
# Shared drawing helpers


class Lcg:
    """The 32-bit linear congruential generator the program itself uses; fixed start state keeps
    star positions identical from run to run."""

    def __init__(self, state: int = 0) -> None:
        self.state = state & 0xFFFFFFFF

    def next(self) -> float:
        self.state = (self.state * 134775813 + 1) & 0xFFFFFFFF
        return self.state / 4294967296.0


def starfield(width: int, height: int, count: int, seed: int, k: int = 1) -> np.ndarray:
    """A deep-space background with count stars of varied brightness and tint; k is the pixel
    density (the same stars, k times as large)."""
    y = np.linspace(0.0, 1.0, height)[:, None]
    x = np.linspace(0.0, 1.0, width)[None, :]
    base = np.zeros((height, width, 3), dtype=np.float64)
    glow = np.exp(-(((x - 0.3) ** 2) / 0.18 + ((y - 0.25) ** 2) / 0.3))
    base += np.array([4.0, 6.0, 14.0]) + glow[..., None] * np.array([6.0, 8.0, 20.0])
    rng = Lcg(seed)
    for _ in range(count):
        sx = rng.next() * width
        sy = rng.next() * height
        brightness = rng.next() ** 3
        tint = rng.next()
        colour = np.array([1.0, 0.95, 0.85]) if tint < 0.3 else (
            np.array([0.8, 0.88, 1.0]) if tint > 0.75 else np.array([1.0, 1.0, 1.0]))
        peak = 70 + 185 * brightness
        radius = (0.45 + 0.9 * brightness) * k
        x0, x1 = int(max(sx - 3 * k, 0)), int(min(sx + 4 * k, width))
        y0, y1 = int(max(sy - 3 * k, 0)), int(min(sy + 4 * k, height))
        gx = np.arange(x0, x1)[None, :] + 0.5
        gy = np.arange(y0, y1)[:, None] + 0.5
        d2 = (gx - sx) ** 2 + (gy - sy) ** 2
        base[y0:y1, x0:x1] += (peak * np.exp(-d2 / (2 * radius * radius)))[..., None] * colour
    return np.clip(base, 0, 255)


def renderGlobe(day: EarthMap, night: EarthMap | None, diameter: int, centreLat: float,
                centreLon: float, sun: tuple[float, float, float], supersample: int = 3) -> Image.Image:
    """An RGBA picture of the Earth seen from afar: the day map where the sun shines, city lights
    on the dark side, and a thin blue rim of atmosphere."""
    n = diameter * supersample
    margin = 0.08
    coords = (np.arange(n) + 0.5) / n * 2 * (1 + margin) - (1 + margin)
    px, py = np.meshgrid(coords, -coords)
    r2 = px * px + py * py
    inside = r2 <= 1.0
    pz = np.sqrt(np.clip(1.0 - r2, 0.0, 1.0))
    # The view looks at (centreLat, centreLon); rotate view-space normals into globe space.
    lat0 = math.radians(centreLat)
    lon0 = math.radians(centreLon)
    gy = py * math.cos(lat0) + pz * math.sin(lat0)
    gz0 = -py * math.sin(lat0) + pz * math.cos(lat0)
    lat = np.degrees(np.arcsin(np.clip(gy, -1, 1)))
    lon = np.degrees(np.arctan2(px, gz0)) + math.degrees(lon0)
    colour = sampleMap(day, lat, lon)
    s = np.array(sun, dtype=np.float64)
    s /= np.linalg.norm(s)
    light = px * s[0] + py * s[1] + pz * s[2]
    lit = np.clip(light * 1.6 + 0.15, 0.0, 1.0)[..., None]
    shade = 0.05 + 0.95 * lit
    rgb = colour * shade
    if night is not None:
        lights = sampleMap(night, lat, lon)
        rgb += lights * (1.0 - lit) * 0.9
    # Atmosphere: stronger towards the limb on the lit side.
    limb = np.clip(1.0 - pz, 0.0, 1.0)[..., None]
    rgb += limb ** 3 * np.array([60.0, 110.0, 200.0]) * (0.25 + 0.75 * lit)
    # Halo outside the disc.
    rr = np.sqrt(r2)
    halo = np.clip(1.0 - (rr - 1.0) / margin, 0.0, 1.0) ** 2.2 * (rr > 1.0)
    haloLight = np.clip((px * s[0] + py * s[1]) / np.maximum(rr, 1e-6) * 0.8 + 0.4, 0.0, 1.0)
    haloAlpha = halo * haloLight * 0.7
    rgb = np.where(inside[..., None], rgb, np.array([90.0, 150.0, 255.0]))
    alpha = np.where(inside, 1.0, haloAlpha)
    out = np.dstack([np.clip(rgb, 0, 255), alpha * 255.0])
    image = Image.fromarray(np.rint(out).astype(np.uint8), "RGBA")
    size = int(round(diameter * (1 + margin)))
    return image.resize((size, size), Image.Resampling.LANCZOS)


def drawCentredText(draw: ImageDraw.ImageDraw, centre: tuple[float, float], text: str,
                    font: ImageFont.FreeTypeFont, fill, tracking: float = 0.0) -> None:
    """Draws text centred on a point, with optional extra letter spacing in pixels."""
    widths = [font.getlength(ch) for ch in text]
    total = sum(widths) + tracking * (len(text) - 1)
    ascent, descent = font.getmetrics()
    x = centre[0] - total / 2
    y = centre[1] - (ascent + descent) / 2
    if tracking == 0.0:
        draw.text((x, y), text, font=font, fill=fill)
        return
    for ch, w in zip(text, widths):
        draw.text((x, y), ch, font=font, fill=fill)
        x += w + tracking


def textWidth(text: str, font: ImageFont.FreeTypeFont, tracking: float = 0.0) -> float:
    return sum(font.getlength(ch) for ch in text) + tracking * (len(text) - 1)


def blend(base: Image.Image, overlay: Image.Image, position: tuple[int, int] = (0, 0)) -> Image.Image:
    out = base.convert("RGBA")
    out.alpha_composite(overlay.convert("RGBA"), position)
    return out


def gaussian(image: Image.Image, radius: float) -> Image.Image:
    return image.filter(ImageFilter.GaussianBlur(radius))
