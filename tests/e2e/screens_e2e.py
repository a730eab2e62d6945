# SPDX-License-Identifier: MIT
"""Several monitors, high-DPI and small manager windows: recorded frames, and live ones on an
Xvfb of the test's own with two monitors set by xrandr."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from saver_testlib import (end_processes, globe_in_picture, private_env, start_xvfb, program_under_test, read_png_rgb,
                           run_tests, soft_edge_share, wait_exit)

SAVER = program_under_test(os.environ.get("VELMORA3D"))
HOSTWIN = os.environ.get("VELMORA_HOSTWIN")
START = "2024-03-20T12:00:00Z"
# The Americas by day face the camera: the limb is lit most of the way round.
LIT_LIMB = "2026-03-20 19:44:00"
SHOTS = os.environ.get("VELMORA_TEST_SHOTS")  # keeps the live screenshots there


def crop(rows, x0, y0, w, h):
    return [bytes(r[3 * x0:3 * (x0 + w)]) for r in rows[y0:y0 + h]]


def differing_share(a, b, tolerance):
    """Share of channel values that differ by more than tolerance (same-sized crops)."""
    over = total = 0
    for ra, rb in zip(a, b):
        for va, vb in zip(ra, rb):
            over += abs(va - vb) > tolerance
        total += len(ra)
    return over / total


def brightest(rows):
    return max(max(r) for r in rows)


def text_extent(rows, x0, y0, w, h, least=4, level=140):
    """Rows and columns of a region where a text line is drawn: lines with at least `least`
    pixels brighter than level (single stars have fewer). Returns (height, width) of their span."""
    def bright(x, y):
        r = rows[y]
        return r[3 * x] + r[3 * x + 1] + r[3 * x + 2] > 3 * level
    ys = [y for y in range(y0, y0 + h) if sum(bright(x, y) for x in range(x0, x0 + w)) >= least]
    xs = [x for x in range(x0, x0 + w) if sum(bright(x, y) for y in range(y0, y0 + h)) >= least]
    if not ys or not xs:
        return 0, 0
    return ys[-1] - ys[0] + 1, xs[-1] - xs[0] + 1


class Recorded(unittest.TestCase):
    """Two 960x540 monitors side by side, recorded offscreen, against one 960x540 frame."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.env = private_env(cls.tmp.name, cls.tmp.name)
        cls.frames = {}
        runs = {
            "single": ["--size", "960x540"],
            "each": ["--monitors-layout", "960x540+0+0,960x540+960+0"],
            "primary": ["--monitors-layout", "960x540+0+0,960x540+960+0", "--monitors", "primary"],
            "span": ["--monitors-layout", "960x540+0+0,960x540+960+0", "--monitors", "span"],
            "wide": ["--size", "1920x540"],
            "dpi192": ["--size", "1920x1080", "--dpi", "192"],
            "mixed": ["--monitors-layout", "960x540+0+0,640x480+960+0"],
        }
        for name, args in runs.items():
            out = os.path.join(cls.tmp.name, name)
            p = subprocess.run([SAVER, "--record", out, "--frames", "60", "--every", "60", "--fps", "30",
                                "--start-utc", START, *args], env=cls.env, capture_output=True, text=True,
                               timeout=240)
            assert p.returncode == 0, (name, p.stderr)
            cls.frames[name] = read_png_rgb(os.path.join(out, "frame-00060.png"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_each_monitor_shows_the_whole_show(self):
        _, _, single = self.frames["single"]
        w, h, each = self.frames["each"]
        self.assertEqual((w, h), (1920, 540))
        one = crop(single, 0, 0, 960, 540)
        self.assertEqual(crop(each, 0, 0, 960, 540), one, "the primary half is the single frame")
        # The other half is the same picture drawn at an offset: rasterising may differ by a level.
        self.assertLess(differing_share(crop(each, 960, 0, 960, 540), one, 8), 0.001)
        for x0 in (0, 960):
            self.assertGreater(text_extent(each, x0 + 960 - 240, 540 - 110, 230, 40)[1], 100,
                               "the clock at the corner of the half at %d" % x0)

    def test_primary_only_leaves_the_others_black(self):
        _, _, single = self.frames["single"]
        _, _, primary = self.frames["primary"]
        self.assertEqual(crop(primary, 0, 0, 960, 540), crop(single, 0, 0, 960, 540))
        self.assertEqual(brightest(crop(primary, 960, 0, 960, 540)), 0)

    def test_span_is_one_view_across_both(self):
        self.assertEqual(self.frames["span"], self.frames["wide"])

    def test_hud_at_192_dpi_measures_twice_its_size(self):
        # The clock: left edge 232 HUD pixels from the right, top 105 from the bottom; measured
        # above 76 from the bottom, where the layout may put the banner when it would cover it.
        # At twice the density a star is twice as tall too: it takes twice the pixels to count.
        _, _, single = self.frames["single"]
        _, _, dpi = self.frames["dpi192"]
        h1, w1 = text_extent(single, 960 - 240, 540 - 110, 230, 34)
        h2, w2 = text_extent(dpi, 1920 - 480, 1080 - 220, 460, 68, least=8)
        self.assertGreater(w1, 100)
        self.assertLessEqual(abs(w2 - 2 * w1), 3, (w1, w2))
        self.assertLessEqual(abs(h2 - 2 * h1), 3, (h1, h2))

    def test_monitors_of_different_sizes(self):
        w, h, mixed = self.frames["mixed"]
        self.assertEqual((w, h), (1600, 540))
        # The smaller monitor has its own layout: its clock at its own corner.
        self.assertGreater(text_extent(mixed, 960 + 640 - 240, 480 - 110, 230, 40)[1], 100)
        # Below it no monitor shows anything.
        self.assertEqual(brightest(crop(mixed, 960, 480, 640, 60)), 0)

    def test_bad_layouts_are_refused(self):
        for args in (["--monitors-layout", "960x540"], ["--monitors", "left"], ["--dpi", "0"]):
            p = subprocess.run([SAVER, "--record", os.path.join(self.tmp.name, "x"), *args], env=self.env,
                               capture_output=True, text=True, timeout=30)
            self.assertNotEqual(p.returncode, 0, args)
            self.assertIn(args[0], p.stderr)


def tools_present():
    return all(shutil.which(t) for t in ("Xvfb", "xrandr", "import")) and HOSTWIN


@unittest.skipUnless(tools_present(), "needs Xvfb, xrandr and ImageMagick")
class Live(unittest.TestCase):
    """An Xvfb of its own, 1920x540, with two monitors of 960x540."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        # Without -noreset the server resets when xrandr leaves and forgets the monitors.
        cls.xvfb, cls.display = start_xvfb("-noreset", "-screen", "0", "1920x540x24")
        cls.env = private_env(cls.tmp.name, cls.tmp.name)
        cls.env["DISPLAY"] = cls.display
        for args in (["--setmonitor", "LEFT", "960/254x540/143+0+0", "screen"],
                     ["--setmonitor", "RIGHT", "960/254x540/143+960+0", "none"]):
            subprocess.run(["xrandr", *args], env=cls.env, check=True, capture_output=True, timeout=10)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()
        cls.tmp.cleanup()

    def setUp(self):
        self.procs = []

    def tearDown(self):
        end_processes(self.procs)

    def start(self, *args):
        p = subprocess.Popen([SAVER, *args], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        self.procs.append(p)
        return p

    def grab(self, window="root", name="shot"):
        path = os.path.join(SHOTS or self.tmp.name, name + ".png")
        subprocess.run(["import", "-window", window, "-depth", "8", "-define", "png:color-type=2", path],
                       env=self.env, check=True, timeout=30)
        return read_png_rgb(path)

    def run_and_grab(self, *args):
        p = self.start("/s", *args)
        time.sleep(5)
        shot = self.grab(name="monitors" + "-".join(args))
        self.assertIsNone(p.poll(), p.stderr.read() if p.poll() is not None else "")
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
        return shot

    def test_each_monitor_has_its_own_hud_and_primary_only_blackens_the_other(self):
        w, h, rows = self.run_and_grab()
        self.assertEqual((w, h), (1920, 540))
        for x0 in (0, 960):
            self.assertGreater(text_extent(rows, x0 + 960 - 240, 540 - 110, 230, 40)[1], 100,
                               "a clock at the corner of the monitor at %d" % x0)
        _, _, rows = self.run_and_grab("--monitors", "primary")
        self.assertGreater(text_extent(rows, 960 - 240, 540 - 110, 230, 40)[1], 100)
        self.assertLess(brightest(crop(rows, 960, 0, 960, 540)), 10)

    def test_forced_samples_smooth_the_limb_on_each_monitor_and_in_a_manager_window(self):
        # Through GLX into the full-screen window's two views and into a manager's own window,
        # with and without samples, at a moment whose limb is lit.
        saver = program_under_test(os.environ.get("VELMORA3D"), when=LIT_LIMB)
        host = subprocess.Popen([HOSTWIN, "640", "360"], env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, text=True)
        self.procs.append(host)
        wid = str(int(host.stdout.readline()))
        cases = [(["/s"], "root", [(960, 540, 0, 0), (960, 540, 960, 0)]),
                 (["--window-id", wid], wid, [(640, 360, 0, 0)])]
        for args, window, views in cases:
            shares = {}
            for samples in ("0", "4"):
                p = subprocess.Popen([saver, *args, "--gl-samples", samples], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                self.procs.append(p)
                time.sleep(5)
                _, _, rows = self.grab(window, "samples-%s-%s" % (args[0].strip("-/"), samples))
                self.assertIsNone(p.poll(), p.stderr.read() if p.poll() is not None else "")
                p.terminate()
                self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
                shares[samples] = [soft_edge_share(w, h, rows, x, y) for w, h, x, y in views]
            for i, ((hard, n0), (soft, n4)) in enumerate(zip(shares["0"], shares["4"])):
                with self.subTest(args[0], view=i):
                    self.assertGreater(min(n0, n4), 40, "the lit limb is in view")
                    self.assertGreater(soft, 0.35, "a smooth edge")
                    self.assertGreater(soft, hard + 0.3, "smoother than with one sample (%.2f)" % hard)

    def test_small_manager_window_shows_the_hud_in_miniature(self):
        host = subprocess.Popen([HOSTWIN, "400", "225"], env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, text=True)
        self.procs.append(host)
        wid = int(host.stdout.readline())
        p = self.start("--window-id", str(wid))
        time.sleep(5)
        w, h, rows = self.grab(str(wid), "hosted-400x225")
        self.assertEqual((w, h), (400, 225))
        # The HUD of a 1365x768 screen at 225/768: the clock's line ends inside the window.
        scale = 225 / 768
        x0, y0 = int((1365 - 232) * scale) - 4, int((768 - 105) * scale) - 2
        height, width = text_extent(rows, x0, y0, 400 - x0, 14, least=2, level=100)
        self.assertTrue(20 <= width <= 400 - x0 - 2, width)
        self.assertLessEqual(height, 12)
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)


@unittest.skipUnless(tools_present(), "needs Xvfb, xrandr and ImageMagick")
class LiveChanges(unittest.TestCase):
    """Monitors and the screen change while the full-screen saver runs: an Xvfb of the test's
    own that can be 3840x1080, started at 1920x1080, with RandR monitors set by xrandr."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.procs = []
        self.xvfb, display = start_xvfb("-noreset", "-nolisten", "tcp", "-screen", "0", "3840x1080x24")
        self.procs.append(self.xvfb)
        self.env = private_env(self.tmp.name, self.tmp.name)
        self.env["DISPLAY"] = display
        # A smaller mode to start from, so that the screen can grow while the saver runs.
        self.xrandr("--newmode", "half", "0", "1920", "0", "0", "0", "1080", "0", "0", "0")
        self.xrandr("--addmode", "screen", "half")
        self.xrandr("--output", "screen", "--mode", "half", "--fb", "1920x1080")

    def tearDown(self):
        end_processes(self.procs)
        self.tmp.cleanup()

    def xrandr(self, *args):
        subprocess.run(["xrandr", *args], env=self.env, check=True, capture_output=True, timeout=10)

    def monitors(self, *rects):
        for name in subprocess.run(["xrandr", "--listmonitors"], env=self.env, capture_output=True, text=True,
                                   check=True, timeout=10).stdout.split("\n")[1:]:
            name = name.split()[1].lstrip("+*") if name.strip() else ""
            if name.startswith("M"):  # ours; the output's own one goes when M0 takes its output
                self.xrandr("--delmonitor", name)
        for i, (w, h, x, y) in enumerate(rects):
            self.xrandr("--setmonitor", "M%d" % i, "%d/%dx%d/%d+%d+%d" % (w, w // 4, h, h // 4, x, y),
                        "screen" if i == 0 else "none")

    def grab(self, name):
        path = os.path.join(SHOTS or self.tmp.name, name + ".png")
        subprocess.run(["import", "-window", "root", "-depth", "8", "-define", "png:color-type=2", path],
                       env=self.env, check=True, timeout=30)
        return read_png_rgb(path)

    def assert_globe_per_monitor(self, name, rects, screen):
        """A centred globe on each monitor and the whole screen drawn by the saver, waiting for
        the saver to follow the change."""
        end, why = time.time() + 20, ""
        while time.time() < end:
            w, h, rows = self.grab(name)
            why = "screen %dx%d, not %dx%d" % (w, h, *screen) if (w, h) != screen else ""
            # A monitor wider than 16:9 shows a globe taller than itself; its clock tells.
            for mw, mh, mx, my in [r for r in rects if r[0] * 9 <= r[1] * 16] if not why else ():
                ok, what = globe_in_picture(mw, mh, crop(rows, mx, my, mw, mh))
                if not ok:
                    why = "monitor %dx%d+%d+%d: %s" % (mw, mh, mx, my, what)
                    break
            if not why:
                # Covered: the clock of every monitor is drawn at its own corner.
                for mw, mh, mx, my in rects:
                    if text_extent(rows, mx + mw - 240, my + mh - 110, 230, 40)[1] <= 100:
                        why = "no clock at the corner of the monitor at %d" % mx
                        break
            if not why:
                return
            time.sleep(0.5)
        self.fail("%s: %s" % (name, why))

    def test_views_follow_monitors_and_the_window_follows_the_screen(self):
        # Full screen, and drawing on the root window as a hack does without a manager.
        for mode in ("/s", "--root"):
            with self.subTest(mode):
                self.xrandr("--output", "screen", "--mode", "half", "--fb", "1920x1080")
                self.monitors((1920, 1080, 0, 0))
                p = subprocess.Popen([SAVER, mode], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                self.procs.append(p)
                self.follow_changes(p, mode.strip("-/"))
                p.terminate()
                self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)

    def follow_changes(self, p, mode):
        self.assert_globe_per_monitor(mode + "-one-monitor", [(1920, 1080, 0, 0)], (1920, 1080))
        steps = [
            ("screen-grown", [(1920, 1080, 0, 0), (1920, 1080, 1920, 0)], True),
            ("one-wide-monitor", [(2560, 1080, 0, 0), (1280, 1080, 2560, 0)], False),
            ("three-monitors", [(1280, 1080, 0, 0), (1280, 1080, 1280, 0), (1280, 1080, 2560, 0)], False),
        ]
        for name, rects, grow in steps:
            with self.subTest(name):
                if grow:
                    self.xrandr("--output", "screen", "--mode", "3840x1080", "--fb", "3840x1080")
                self.monitors(*[(w, h, x, y) for w, h, x, y in rects])
                self.assert_globe_per_monitor(mode + "-" + name, rects, (3840, 1080))
                self.assertIsNone(p.poll(), "the saver must keep running")

if __name__ == "__main__":
    run_tests()
