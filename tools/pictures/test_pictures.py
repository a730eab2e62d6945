#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of the picture pipeline: map geometry, input checks, JPEG and ICO output, and a small
end-to-end build. Run with: /usr/bin/python3 -m unittest discover -s tools/pictures"""

from __future__ import annotations

import io
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import numpy as np
from PIL import Image

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import check_pictures  # noqa: E402
import pictures as pic  # noqa: E402

REPO = HERE.parents[1]
HAVE_RSVG = shutil.which("rsvg-convert") is not None


def longitudeMap(width: int, westEdge: float) -> pic.EarthMap:
    """A map whose red channel is the column index and green the row index, so samples tell
    where they were taken."""
    height = width // 2
    pixels = np.zeros((height, width, 3), dtype=np.float32)
    pixels[..., 0] = np.arange(width)[None, :]
    pixels[..., 1] = np.arange(height)[:, None]
    return pic.EarthMap(pixels, westEdge)


def jpegBytes(size=(64, 32), **options) -> bytes:
    buffer = io.BytesIO()
    Image.new("RGB", size, (10, 80, 160)).save(buffer, "JPEG", **options)
    return buffer.getvalue()


class MapGeometryTest(unittest.TestCase):
    def testSitesLandOnTheirColumnForBothMapLayouts(self):
        # (site index, expected column in a 360-px map with 0 at the left; -180 shifts by 180)
        cases = [(0, 2.34), (12, 151.21), (13, 250.58), (18, 356.41), (20, 358.22), (5, 31.13)]
        for westEdge, shift in ((0.0, 0.0), (-180.0, 180.0)):
            earth = longitudeMap(360, westEdge)
            for index, column in cases:
                site = pic.SITES[index]
                with self.subTest(site=site.material, westEdge=westEdge):
                    x, y = pic.mapPixelOf(earth, site.latitude, site.longitude)
                    self.assertAlmostEqual(x, (column + shift) % 360, places=6)
                    self.assertAlmostEqual(y, 90.0 - site.latitude, places=6)

    def testCropIsCentredOnTheSiteAndWrapsAtTheDateLine(self):
        earth = longitudeMap(360, 0.0)
        # Stonehenge sits 1.78 degrees west of the left edge: its crop must take columns from
        # both ends of the map rather than clamp or mirror.
        crop = pic.mapCrop(earth, pic.SITES[20], 64, 16.0)
        centreColumn = crop[32, 31:33, 0].mean()
        self.assertAlmostEqual(centreColumn, 358.22 - 0.5, delta=0.6)
        row = crop[32, :, 0]
        self.assertGreater(row[:16].min(), 340)
        self.assertLess(row[-16:].max(), 20)
        # North is up: the row index grows downwards in the crop.
        self.assertLess(crop[0, 32, 1], crop[63, 32, 1])

    def testCropWidensWithLatitudeToKeepShapes(self):
        earth = longitudeMap(3600, 0.0)
        rome = pic.mapCrop(earth, pic.SITES[2], 32, 10.0)
        angkor = pic.mapCrop(earth, pic.SITES[9], 32, 10.0)
        spanRome = rome[16, -1, 0] - rome[16, 0, 0]
        spanAngkor = angkor[16, -1, 0] - angkor[16, 0, 0]
        ratio = spanRome / spanAngkor
        expected = np.cos(np.radians(13.37)) / np.cos(np.radians(41.89))
        self.assertAlmostEqual(ratio, expected, delta=0.02)


class MapInputTest(unittest.TestCase):
    def testBadMapsAreRefusedWithTheirName(self):
        good = jpegBytes((64, 32))
        cases = {
            "empty": b"",
            "text": b"not a picture at all",
            "truncated": good[: len(good) // 3],
            "square": jpegBytes((32, 32)),
            "tiny": jpegBytes((8, 4)),
        }
        for label, data in cases.items():
            with self.subTest(label), self.assertRaisesRegex(pic.PipelineError, f"^{label}.map"):
                pic.decodeMap(data, f"{label}.map")

    def testMissingMapFileIsAPipelineError(self):
        with self.assertRaisesRegex(pic.PipelineError, "cannot read map"):
            pic.loadMap(Path("/nonexistent/day.jpg"))

    def testGoodMapDecodes(self):
        earth = pic.decodeMap(jpegBytes((64, 32)), "ok")
        self.assertEqual((earth.width, earth.height), (64, 32))


class SvgContractTest(unittest.TestCase):
    HEAD = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256">'

    def testContract(self):
        cases = [
            ("plain", self.HEAD + '<rect width="9" height="9"/></svg>', None),
            ("local use", self.HEAD + '<defs><g id="a"/></defs><use href="#a"/><rect fill="url(#a)"/></svg>', None),
            ("no svg", "<rect/>", "no <svg>"),
            ("other viewBox", '<svg viewBox="0 0 100 100"></svg>', "viewBox"),
            ("text", self.HEAD + "<text>Hi</text></svg>", "element"),
            ("image", self.HEAD + '<image href="#x"/></svg>', "element"),
            ("external href", self.HEAD + '<use href="other.svg#a"/></svg>', "external reference"),
            ("xlink", self.HEAD + '<use xlink:href="http://x/a.svg"/></svg>', "external reference"),
            ("external url", self.HEAD + '<rect fill="url(http://x/p)"/></svg>', "url"),
            ("style", self.HEAD + "<style>@import 'x.css';</style></svg>", "element"),
        ]
        for label, text, error in cases:
            with self.subTest(label):
                if error is None:
                    pic.checkSvg(text, label)
                else:
                    with self.assertRaisesRegex(pic.PipelineError, error):
                        pic.checkSvg(text, label)

    def testEveryDrawingMeetsTheContract(self):
        art = REPO / "tools/art"
        for path in sorted((art / "sites").glob("*.svg")) + [art / "emblem.svg", art / "emblem_small.svg"]:
            with self.subTest(path.name):
                pic.checkSvg(path.read_text(encoding="utf-8"), str(path))


class JpegOutputTest(unittest.TestCase):
    def testEncodedPicturesAreBaselineRgbWithoutMetadataAndRepeatable(self):
        rng = np.random.default_rng(5)
        image = Image.fromarray(rng.integers(0, 255, (40, 70, 3), dtype=np.uint8), "RGB")
        data = pic.encodeJpeg(image)
        self.assertEqual(data, pic.encodeJpeg(image))
        self.assertEqual(check_pictures.checkJpeg(data, 70, 40), [])
        # RGBA input must not leak a fourth component into the file.
        self.assertEqual(check_pictures.checkJpeg(pic.encodeJpeg(image.convert("RGBA")), 70, 40), [])

    def testCheckerCatchesWhatTheDecoderWouldNotWant(self):
        exif = Image.Exif()
        exif[0x010E] = "described"
        cases = [
            ("progressive", jpegBytes(progressive=True), "not baseline"),
            ("grey", self.greyJpeg(), "1 components"),
            ("wrong size", jpegBytes((64, 32)), "64x32, expected 32x16"),
            ("exif", jpegBytes(exif=exif.tobytes()), "metadata markers 0xE1"),
            ("comment", jpegBytes(comment=b"made here"), "metadata markers 0xFE"),
            ("garbage", b"\xff\xd8\xff\xe0\x00\x40JFIF", "runs past the end"),
            ("no scan", b"\xff\xd8\xff\xe0\x00\x04ab", "no start-of-scan"),
            ("not jpeg", b"GIF89a", "no SOI"),
        ]
        for label, data, fault in cases:
            with self.subTest(label):
                size = (32, 16) if label == "wrong size" else (64, 32)
                faults = check_pictures.checkJpeg(data, *size)
                self.assertTrue(any(fault in f for f in faults), faults)

    @staticmethod
    def greyJpeg() -> bytes:
        buffer = io.BytesIO()
        Image.new("L", (64, 32), 90).save(buffer, "JPEG")
        return buffer.getvalue()


class IcoTest(unittest.TestCase):
    @staticmethod
    def sample(size: int) -> Image.Image:
        rgba = np.zeros((size, size, 4), dtype=np.uint8)
        yy, xx = np.mgrid[0:size, 0:size]
        inside = (xx - size / 2 + 0.5) ** 2 + (yy - size / 2 + 0.5) ** 2 < (size / 2 - 1) ** 2
        # 64 distinct colours, few enough for a palette to keep exactly.
        rgba[..., 0] = 40 + (xx // 4) * 20
        rgba[..., 1] = 30 + (yy // 4) * 20
        rgba[..., 2] = 200
        rgba[..., 3] = np.where(inside, 255, 0)
        rgba[0, 0, 3] = 100  # a half-transparent pixel counts as transparent in a mask
        return Image.fromarray(rgba, "RGBA")

    def testRoundTripKeepsSizesDepthsColoursAndTransparency(self):
        big, small, huge = self.sample(32), self.sample(16), self.sample(256)
        data = pic.encodeIco([(big, 8), (small, 32), (huge, pic.ICO_PNG)])
        images = pic.decodeIco(data)
        self.assertEqual([(i["width"], i["height"], i["bits"], i["png"]) for i in images],
                         [(32, 32, 8, False), (16, 16, 32, False), (256, 256, 32, True)])
        np.testing.assert_array_equal(images[2]["rgba"], np.asarray(huge))
        original = np.asarray(big)
        decoded = images[0]["rgba"]
        opaque = original[..., 3] >= 128
        np.testing.assert_array_equal(decoded[..., 3] == 255, opaque)
        # Fewer than 256 distinct colours survive the palette exactly.
        np.testing.assert_array_equal(decoded[opaque][:, :3], original[opaque][:, :3])
        np.testing.assert_array_equal(images[1]["rgba"], np.asarray(small))
        # An independent reader agrees on the images present.
        with Image.open(io.BytesIO(data)) as ico:
            self.assertEqual(sorted(ico.ico.sizes()), [(16, 16), (32, 32), (256, 256)])

    def testProgramIconSetIsChecked(self):
        full = [(self.sample(s), 32) for s in (16, 24, 32, 48)] + [(self.sample(256), pic.ICO_PNG)]
        cases = {"the five images": (full, True), "no 256 image": (full[:4], False),
                 "256 as BMP": (full[:4] + [(self.sample(256), 32)], False),
                 "old two images": ([(self.sample(32), 8), (self.sample(16), 32)], False)}
        for label, (images, ok) in cases.items():
            with self.subTest(label):
                self.assertEqual(check_pictures.checkIco(pic.encodeIco(images)) == [], ok)

    def testManyColoursAreReducedToTheirPalette(self):
        rng = np.random.default_rng(1)
        rgba = rng.integers(0, 255, (32, 32, 4), dtype=np.uint8)
        rgba[..., 3] = 255
        images = pic.decodeIco(pic.encodeIco([(Image.fromarray(rgba, "RGBA"), 8)]))
        colours = {tuple(c) for c in images[0]["rgba"].reshape(-1, 4)[:, :3]}
        self.assertLessEqual(len(colours), 256)

    def testDamagedIconsAreRefused(self):
        data = pic.encodeIco([(self.sample(32), 8), (self.sample(16), 32)])
        second = struct.unpack("<I", data[6 + 16 + 12 : 6 + 16 + 16])[0]
        cases = {
            "short": data[:4],
            "not an icon": b"\x00\x00\x02\x00" + data[4:],
            "truncated": data[: len(data) - 10],
            "offset past end": data[:6 + 16 + 12] + struct.pack("<I", len(data)) + data[6 + 32:],
            "bad header": data[:second] + struct.pack("<I", 12) + data[second + 4:],
            "broken PNG": pic.encodeIco([(self.sample(48), pic.ICO_PNG)])[:200],
        }
        for label, damaged in cases.items():
            with self.subTest(label), self.assertRaises(pic.PipelineError):
                pic.decodeIco(damaged)

    def testUnsupportedDepthIsRefused(self):
        with self.assertRaises(pic.PipelineError):
            pic.encodeIco([(self.sample(16), 24)])


class SiteTableTest(unittest.TestCase):
    def testCatalogueOrderAndMaterials(self):
        materials = [s.material for s in pic.SITES]
        # The program's one list of sites, which the build and the C++ tables read too.
        listed = HERE.parent.parent / "src" / "scene" / "sites.txt"
        names = [line.split("|")[0].strip() for line in listed.read_text().splitlines()]
        self.assertEqual(materials, [n for n in names if n and not n.startswith("#")])
        self.assertEqual((pic.SITES[12].latitude, pic.SITES[12].longitude), (-33.87, 151.21))
        self.assertEqual(pic.SITES[5].name, "Pyramids of Giza")
        self.assertEqual(pic.SITES[20].name, "Stonehenge")

    def testAMalformedListIsRefusedWithItsLine(self):
        with tempfile.TemporaryDirectory() as folder:
            bad = Path(folder) / "sites.txt"
            for text in ("Eiffel | Eiffel Tower | 48.86 | 2.34\n", "Eiffel | Eiffel Tower | north | 2.34 | finalist\n",
                         "# a comment\nEiffel | Eiffel Tower | 48.86 | 2.34 | winner\n"):
                bad.write_text(text)
                with self.assertRaisesRegex(pic.PipelineError, r"sites\.txt:\d"):
                    pic.readSites(bad)

    def testGeneratorFollowsTheProgramsRecurrence(self):
        rng = pic.Lcg()
        values = [rng.next() for _ in range(3)]
        expected, x = [], 0
        for _ in range(3):
            x = (x * 134775813 + 1) % 2**32
            expected.append(x / 2**32)
        self.assertEqual(values, expected)


@unittest.skipUnless(HAVE_RSVG, "rsvg-convert (librsvg2-bin) not installed")
class BuildTest(unittest.TestCase):
    SVG = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">'
           '<rect x="90" y="60" width="76" height="150" fill="#c8503c"/></svg>')

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.dir)
        (self.dir / "art/sites").mkdir(parents=True)
        for name in ("Eiffel", "Stonehenge"):
            (self.dir / f"art/sites/{name}.svg").write_text(self.SVG)
        self.map = self.dir / "day.jpg"
        gradient = np.zeros((64, 128, 3), dtype=np.uint8)
        gradient[..., 1] = np.arange(128)[None, :] * 2
        Image.fromarray(gradient, "RGB").save(self.map, "JPEG")

    def run_build(self, *extra):
        return subprocess.run(
            [sys.executable, str(HERE / "build_pictures.py"), "--map", str(self.map),
             "--art", str(self.dir / "art"), "--out", str(self.dir / "out"), *extra],
            capture_output=True, text=True, check=False)

    def testBuildsValidSitePicturesRepeatably(self):
        result = self.run_build("--only", "Eiffel", "--only", "Stonehenge", "--skip-branding")
        self.assertEqual(result.returncode, 0, result.stderr)
        out = self.dir / "out/pictures"
        first = {p.name + p.parent.name: p.read_bytes() for p in out.rglob("*.jpg")}
        self.assertEqual(len(first), 8)  # picture and icon of each site, at 1x and 2x
        for name, size in (("sites/Eiffel.jpg", 256), ("icons/Stonehenge.jpg", 64),
                           ("sites/Eiffel_2x.jpg", 512), ("icons/Stonehenge_2x.jpg", 128)):
            self.assertEqual(check_pictures.checkJpeg((out / name).read_bytes(), size, size), [])
        self.run_build("--only", "Eiffel", "--only", "Stonehenge", "--skip-branding")
        second = {p.name + p.parent.name: p.read_bytes() for p in out.rglob("*.jpg")}
        self.assertEqual(first, second)
        # The drawing sits in front of the map: the red block shows in the middle.
        with Image.open(out / "sites/Eiffel.jpg") as picture:
            r, g, b = picture.getpixel((128, 130))
            self.assertGreater(r, 150)
            self.assertLess(g, 120)

    def testDoubleDensityIsTheSamePictureDrawnSharper(self):
        result = self.run_build("--only", "Eiffel", "--skip-branding")
        self.assertEqual(result.returncode, 0, result.stderr)
        out = self.dir / "out/pictures"
        for name in ("sites/Eiffel", "icons/Eiffel"):
            with self.subTest(name):
                with Image.open(out / f"{name}.jpg") as one, Image.open(out / f"{name}_2x.jpg") as two:
                    one, two = one.convert("RGB"), two.convert("RGB")
                    self.assertEqual(two.size, (one.size[0] * 2, one.size[1] * 2))
                    # Same layout: shrunk back, the 2x picture matches the 1x one.
                    shrunk = np.asarray(two.resize(one.size, Image.Resampling.BOX), dtype=np.float64)
                    self.assertLess(np.abs(shrunk - np.asarray(one, dtype=np.float64)).mean(), 6.0)
                    # Drawn afresh, not enlarged: the block's edges are steeper than in the 1x
                    # picture enlarged to the same size.
                    enlarged = np.asarray(one.resize(two.size, Image.Resampling.BILINEAR), dtype=np.float64)
                    sharp = np.asarray(two, dtype=np.float64)
                    row = two.size[1] * 130 // 256
                    steepest = lambda image: np.abs(np.diff(image[row, :, 0])).max()
                    self.assertGreater(steepest(sharp), 1.4 * steepest(enlarged))

    def testInputFaultsEndWithAMessageAndNoOutput(self):
        cases = [
            (("--only", "Colosseum"), "Colosseum.svg: drawing missing"),
            (("--only", "Atlantis"), "unknown site material"),
            (("--only", "Eiffel", "--map", str(self.dir / "none.jpg")), "cannot read map"),
        ]
        for args, message in cases:
            with self.subTest(message):
                result = self.run_build(*args, "--skip-branding")
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
        self.assertFalse((self.dir / "out/pictures/sites/Colosseum.jpg").exists())

    def testMissingArtMaySkipWhenAsked(self):
        result = self.run_build("--only", "Colosseum", "--only", "Eiffel", "--skip-branding",
                                "--allow-missing-art")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Colosseum.svg missing", result.stderr)
        self.assertTrue((self.dir / "out/pictures/sites/Eiffel.jpg").exists())

    def testBadDrawingIsReportedNotRendered(self):
        (self.dir / "art/sites/Eiffel.svg").write_text(self.SVG.replace("<rect", "<image href='x.png'/><rect"))
        result = self.run_build("--only", "Eiffel", "--skip-branding")
        self.assertEqual(result.returncode, 1)
        self.assertIn("forbidden element", result.stderr)


class CommittedAssetsTest(unittest.TestCase):
    def testBuiltPicturesPassTheChecks(self):
        if not (REPO / "assets/pictures").is_dir():
            self.skipTest("pictures not built yet")
        self.assertEqual(check_pictures.check(REPO / "assets"), [])


if __name__ == "__main__":
    unittest.main()
