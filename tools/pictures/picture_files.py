# SPDX-License-Identifier: MIT
"""The pictures' files: deterministic JPEG and ICO encoding, and their readers for checks."""

from __future__ import annotations

import io
import struct
from pathlib import Path

import numpy as np
from PIL import Image

from picture_common import PipelineError, JPEG_QUALITY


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
