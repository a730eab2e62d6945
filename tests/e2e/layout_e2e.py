# SPDX-License-Identifier: MIT
"""The HUD over a whole tour at the sizes users run: no text or sprite cut by the view's edge or
over another, by the boxes the trace gives for what is drawn; and a look at the pixels of one
visit at each size."""
import json
import os
import subprocess
import tempfile
import unittest

from saver_testlib import private_env, read_png_rgb

SAVER = os.environ.get("VELMORA3D")
START = "2024-03-20T12:00:00Z"
# Orbit and visit of all 21 sites at the default ten seconds each, in steps of a fifteenth of a
# second (the layout is the same at any rate; fewer frames cost less).
FPS = 15
TOUR_STEPS = 400 * FPS
# The first visit's panel fully shown, with the banner up.
PICTURE = 80
NAMES = ("GLTimeText", "GLFPSText", "BannerText", "TitleText", "StatusText", "DescriptionText", "CaptionText",
         "velmora", "WonderIcoSprite", "WonderPictureSprite")
SIZES = {
    "800x600": (["--size", "800x600"], 800, 600),
    "1024x768": (["--size", "1024x768"], 1024, 768),
    "1280x720": (["--size", "1280x720"], 1280, 720),
    "1366x768": (["--size", "1366x768"], 1366, 768),
    "span 2304x768": (["--monitors-layout", "1152x768+0+0,1152x768+1152+0", "--monitors", "span"], 2304, 768),
    "640x360 at scale 2": (["--size", "1280x720", "--dpi", "192"], 1280, 720),
    "portrait 768x1024": (["--size", "768x1024"], 768, 1024),
}


def problems(step, width, height):
    boxes = {n: step[n]["box"] for n in NAMES if n in step and step[n].get("box")}
    found = []
    for n, (x, y, w, h) in boxes.items():
        if x < 0 or y < 0 or x + w > width or y + h > height:
            found.append(f"{n} cut")
    names = sorted(boxes)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            (ax, ay, aw, ah), (bx, by, bw, bh) = boxes[a], boxes[b]
            if ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah:
                found.append(f"{a} over {b}")
    return found


class WholeTour(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        env = private_env(cls.tmp.name, cls.tmp.name)
        cls.runs = {}
        procs = []
        for i, (name, (args, _, _)) in enumerate(SIZES.items()):
            out = os.path.join(cls.tmp.name, str(i))
            trace = os.path.join(out, "trace.jsonl")
            os.makedirs(out)
            procs.append(subprocess.Popen([SAVER, "--record", out, "--frames", str(TOUR_STEPS), "--fps", str(FPS),
                                           "--every", str(PICTURE),
                                           "--start-utc", START, "--trace", trace, *args], env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
            cls.runs[name] = (out, trace)
        cls.errors = [p.communicate(timeout=600)[1].decode() for p in procs if p.wait() != 0]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_nothing_is_cut_or_covered_over_a_whole_tour(self):
        self.assertEqual(self.errors, [])
        for name, (out, trace) in self.runs.items():
            with self.subTest(size=name):
                _, width, height = SIZES[name]
                sites, bad = set(), {}
                with open(trace) as f:
                    for line in f:
                        step = json.loads(line)
                        sites.add(step["CurrentWonder"])
                        for p in problems(step, width, height):
                            bad.setdefault(p, step["frame"])
                self.assertEqual(len(sites), 21, "a whole tour")
                self.assertEqual(bad, {}, "first frame of each problem")

    def test_the_visit_is_drawn_where_its_boxes_say(self):
        # The description's box holds its green text, and the clock's box its light.
        self.assertEqual(self.errors, [])
        for name, (out, trace) in self.runs.items():
            with self.subTest(size=name):
                with open(trace) as f:
                    step = [json.loads(l) for l in f][PICTURE - 1]
                self.assertTrue(step["BannerText"]["visible"])
                w, h, rows = read_png_rgb(os.path.join(out, "frame-%05d.png" % PICTURE))
                for key, lit in (("DescriptionText", lambda r, g, b: g > 150 and r < 150),
                                 ("GLTimeText", lambda r, g, b: r + g + b > 450)):
                    box = step[key]["box"]
                    self.assertIsNotNone(box, key)
                    x0, y0 = int(box[0]), int(box[1])
                    x1, y1 = min(w, int(box[0] + box[2]) + 1), min(h, int(box[1] + box[3]) + 1)
                    count = sum(lit(*rows[y][3 * x:3 * x + 3]) for y in range(y0, y1) for x in range(x0, x1))
                    self.assertGreater(count, 0.02 * (x1 - x0) * (y1 - y0), key)


if __name__ == "__main__":
    unittest.main(verbosity=2)
