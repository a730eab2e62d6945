# SPDX-License-Identifier: MIT
"""The picture pipeline's one import: site table, map crops, SVG rendering, JPEG and ICO output,
drawing helpers, each from the file that holds it.

Everything here is deterministic for a given set of inputs and package versions, so the make-assets
step can regenerate the committed pictures byte for byte.
"""

from picture_common import (
    PipelineError, Site, SITE_LIST, readSites, SITES, JPEG_QUALITY, DENSITIES, FONT_DIRS, NAME_FONT,
    WORDMARK_FONT, fontPath, loadFont
)
from picture_maps import EarthMap, decodeMap, loadMap, mapPixelOf, sampleMap, mapCrop, toImage
from picture_svg import checkSvg, rsvgConvert, renderSvg, opaqueBox
from picture_files import (
    encodeJpeg, writeFile, jpegSegments, describeJpeg, ICO_PNG, PNG_SIGNATURE, encodeIco, decodeIco
)
from picture_drawing import Lcg, starfield, renderGlobe, drawCentredText, textWidth, blend, gaussian

__all__ = [
    "PipelineError", "Site", "SITE_LIST", "readSites", "SITES", "JPEG_QUALITY", "DENSITIES", "FONT_DIRS",
    "NAME_FONT", "WORDMARK_FONT", "fontPath", "loadFont", "EarthMap", "decodeMap", "loadMap",
    "mapPixelOf", "sampleMap", "mapCrop", "toImage", "checkSvg", "rsvgConvert", "renderSvg",
    "opaqueBox", "encodeJpeg", "writeFile", "jpegSegments", "describeJpeg", "ICO_PNG", "PNG_SIGNATURE",
    "encodeIco", "decodeIco", "Lcg", "starfield", "renderGlobe", "drawCentredText", "textWidth",
    "blend", "gaussian"
]
