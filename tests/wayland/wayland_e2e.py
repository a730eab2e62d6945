# SPDX-License-Identifier: MIT
"""End-to-end tests of velmora3d as a native Wayland client, on a headless sway started by the
test (as an unprivileged user of its own), with grim, wtype and swaymsg driving it."""
import json
import os
import signal
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from saver_testlib import (globe_in_picture, lum, program_under_test, read_png_rgb, run_tests, soft_edge_share,  # noqa: E402
                           stuck_report, wait_exit)
from sway_session import SwaySession  # noqa: E402

SAVER_BINARY = os.environ.get("VELMORA3D")
SAVER = program_under_test(SAVER_BINARY)
VIRTUAL_POINTER = os.environ.get("VELMORA_VIRTUAL_POINTER")
HAVE_SWAY = all(shutil.which(t) for t in ("sway", "swaymsg", "grim", "wtype")) and os.geteuid() == 0


def globe_centred(path):
    """Whether the screenshot shows the globe in its centre. Returns (ok, why)."""
    return globe_in_picture(*read_png_rgb(path))


def mean_lum(rows, x0, y0, x1, y1, step=5):
    values = [lum(rows, x, y) for x in range(x0, x1, step) for y in range(y0, y1, step)]
    return sum(values) / len(values)


@unittest.skipUnless(HAVE_SWAY and SAVER, "needs root (for the test user), sway, grim and wtype")
class Wayland(unittest.TestCase):
    """One sway with two headless outputs of different sizes, a keyboard and a pointer."""

    @classmethod
    def setUpClass(cls):
        cls.sway = SwaySession.two_outputs()
        cls.saver = program_under_test(cls.sway.install(SAVER_BINARY))
        cls.sway.hold_keyboard()
        cls.pointer = None
        if VIRTUAL_POINTER:
            cls.pointer = subprocess.Popen(cls.sway.command([cls.sway.install(VIRTUAL_POINTER)]),
                                           stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            cls.pointer.stdout.readline()

    @classmethod
    def tearDownClass(cls):
        if cls.pointer:
            cls.pointer.stdin.close()
            cls.pointer.wait()
            cls.pointer.stdout.close()
        cls.sway.stop()

    def setUp(self):
        self.procs = []
        self.nested = None

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.communicate()
        if self.nested:
            self.nested.stop()

    def start(self, *args, session=None):
        p = (session or self.sway).spawn(self.saver, *args)
        self.procs.append(p)
        return p

    def wait_globe(self, output, session=None, seconds=20):
        end, why = time.time() + seconds, ""
        while time.time() < end:
            shot = (session or self.sway).screenshot(output + ".png", output)
            ok, why = globe_centred(shot)
            if ok:
                return shot
            time.sleep(0.5)
        self.fail("%s shows no centred globe: %s" % (output, why))

    def assert_still_running(self, p, what):
        if p.poll() is not None:
            self.fail("%s ended the saver: %s" % (what, p.communicate()[1].decode(errors="replace")[-2000:]))

    def test_run_mode_covers_each_output_and_a_character_ends_it(self):
        p = self.start("/s")
        self.wait_globe("HEADLESS-1")
        self.wait_globe("HEADLESS-2")
        again = self.start("/s")
        self.assertEqual(wait_exit(again, 5), 0, "a second run-mode instance must end at once")
        for key in ("Shift_L", "Control_L", "Left", "F5"):
            self.sway.run("wtype", "-k", key)
            time.sleep(0.6)  # longer than one cursor poll
            self.assert_still_running(p, key)
        self.sway.run("wtype", "a")
        typed = time.time()
        code = wait_exit(p, 5)
        if code is None:
            self.fail("a typed character must end it\n" + stuck_report(p))
        self.assertEqual(code, 0)
        self.assertLess(time.time() - typed, 0.5)

    def test_forced_samples_smooth_the_limb_on_each_output(self):
        # Through EGL into a surface per output, of two sizes sharing one buffer, at a moment
        # whose limb is lit. The smaller output's HUD crosses the top of its globe, so there
        # the picture is only checked to be whole.
        saver = program_under_test(self.sway.install(SAVER_BINARY), when="2026-03-20 19:44:00")
        shares = {}
        for samples in ("0", "4"):
            p = self.sway.spawn(saver, "/s", "--gl-samples", samples)
            self.procs.append(p)
            time.sleep(5)
            shot = read_png_rgb(self.sway.screenshot("samples-%s.png" % samples, "HEADLESS-1"))
            shares[samples] = soft_edge_share(*shot)
            if samples == "4":
                self.wait_globe("HEADLESS-2")
            self.assert_still_running(p, "--gl-samples " + samples)
            p.terminate()
            self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
        (hard, n0), (soft, n4) = shares["0"], shares["4"]
        self.assertGreater(min(n0, n4), 40, "the lit limb is in view")
        self.assertGreater(soft, 0.35, "a smooth edge")
        self.assertGreater(soft, hard + 0.3, "smoother than with one sample (%.2f)" % hard)

    @unittest.skipUnless(VIRTUAL_POINTER, "needs the virtual pointer helper")
    def test_a_one_pixel_move_ends_it_at_the_next_poll(self):
        p = self.start("/s")
        self.wait_globe("HEADLESS-1")
        time.sleep(0.6)
        self.assert_still_running(p, "the pointer arriving on the saver's surface")
        self.sway.swaymsg("seat", "-", "cursor", "move", "1", "0")
        moved = time.time()
        code = wait_exit(p, 5)
        if code is None:
            self.fail("a one-pixel move must end it at the next poll\n" + stuck_report(p))
        self.assertEqual(code, 0)
        self.assertLess(time.time() - moved, 1.0, "the poll runs every 500 ms")

    def test_outputs_unplugged_and_plugged_while_running(self):
        self.nested = nested = SwaySession(parent=self.sway)
        nested.start()
        nested.swaymsg("create_output")
        p = self.start("/s", session=nested)
        self.wait_globe("WL-1", nested)
        self.wait_globe("WL-2", nested)
        # Closing the nested sway's window in the outer one unplugs that output.
        self.sway.swaymsg('[title="wlroots - WL-2"]', "kill")
        end = time.time() + 10
        while time.time() < end and len(nested.outputs()) != 1:
            time.sleep(0.1)
        self.assertEqual([o["name"] for o in nested.outputs()], ["WL-1"])
        time.sleep(1.0)
        self.assert_still_running(p, "unplugging an output")
        self.wait_globe("WL-1", nested)
        nested.swaymsg("create_output")
        self.wait_globe("WL-3", nested)
        self.assert_still_running(p, "plugging an output in")
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)

    def test_a_covered_wallpaper_draws_nothing_and_comes_back_at_once(self):
        # Under a full-screen window the compositor asks the wallpaper for no frame: it takes no
        # step until it does, then shows the present at once. (Outputs powered off:
        # wayland_power_e2e.py, since headless outputs cannot be.)
        trace = os.path.join(self.sway.home, "wall.jsonl")
        wall = self.start("--wallpaper", "--trace", trace)
        self.wait_globe("HEADLESS-1")

        def steps():
            with open(trace) as f:
                return [json.loads(l) for l in f if l.endswith("\n")]

        saver = self.start("/s")
        self.wait_globe("HEADLESS-1")
        self.wait_globe("HEADLESS-2")
        time.sleep(1.5)  # the frame already asked for, and a changed clock's frame after it
        before = len(steps())
        time.sleep(2.0)
        hidden = len(steps()) - before
        self.assertLessEqual(hidden, 1, "%d steps taken while covered" % hidden)
        self.assert_still_running(wall, "being covered")
        saver.terminate()
        self.assertEqual(wait_exit(saver, 5), -signal.SIGTERM)
        self.wait_globe("HEADLESS-1", seconds=5)
        after = steps()[before:]
        self.assertTrue(after, "steps resume")
        self.assertGreater(after[0]["deltaTime"], 2.0, "the first step brings the show to the present")
        wall.terminate()
        self.assertEqual(wait_exit(wall, 5), -signal.SIGTERM)

    def test_wallpaper_lies_under_windows_and_ends_on_sigterm(self):
        wall = self.start("--wallpaper")
        self.wait_globe("HEADLESS-1")
        self.wait_globe("HEADLESS-2")
        # No lock and no input watch: a second one runs, and keys end neither.
        trace = os.path.join(self.sway.home, "other.jsonl")
        other = self.start("--wallpaper", "--trace", trace)
        end = time.time() + 20
        while time.time() < end and not (os.path.exists(trace) and os.path.getsize(trace)):
            time.sleep(0.2)
        self.assertTrue(os.path.getsize(trace), "the second wallpaper must run its show")
        self.sway.run("wtype", "a")
        time.sleep(1.0)
        self.assert_still_running(wall, "a key or a second wallpaper")
        self.assert_still_running(other, "the first wallpaper's lock")
        other.terminate()
        self.assertEqual(wait_exit(other, 5), -signal.SIGTERM)
        # The settings dialog, a GTK window on Wayland, floats at (40, 40) on the first output.
        dialog = self.start("/c")
        rect, end = None, time.time() + 15
        while time.time() < end and not rect:
            rect = self.sway.window_rect("velmora3d")
            time.sleep(0.2)
        self.assertIsNotNone(rect, "the settings dialog must show on Wayland")
        time.sleep(1.0)
        w, h, rows = read_png_rgb(self.sway.screenshot("wall.png", "HEADLESS-1"))
        inside = mean_lum(rows, rect["x"] + 20, rect["y"] + 20, rect["x"] + rect["width"] - 20,
                          rect["y"] + rect["height"] - 20)
        self.assertGreater(inside, 100, "the dialog must be drawn over the wallpaper")
        # Beside the dialog the show goes on: the space below it is the show's dark sky, with
        # the frame counter still moving on the other output.
        below = mean_lum(rows, 0, min(h - 40, rect["y"] + rect["height"] + 10), 60, h)
        self.assertLess(below, 40, "the wallpaper must show around the window")
        self.wait_globe("HEADLESS-2")
        dialog.kill()
        started = time.time()
        wall.terminate()
        self.assertEqual(wait_exit(wall, 5), -signal.SIGTERM)
        self.assertLess(time.time() - started, 3.0)

    def test_wallpaper_shows_over_the_compositors_own_background(self):
        # Debian's sway configuration starts swaybg with `output * bg`; the show lies over it.
        self.sway.swaymsg("output", "*", "bg", "#ff0000", "solid_color")
        try:
            end, red = time.time() + 10, 0
            while time.time() < end and red <= 200:
                w, h, rows = read_png_rgb(self.sway.screenshot("red.png", "HEADLESS-1"))
                red = rows[h // 2][0]
                time.sleep(0.2)
            self.assertGreater(red, 200, "swaybg draws the background")
            wall = self.start("--wallpaper")
            self.wait_globe("HEADLESS-1")
            wall.terminate()
            self.assertEqual(wait_exit(wall, 5), -signal.SIGTERM)
        finally:
            self.sway.swaymsg("output", "*", "bg", "#000000", "solid_color")


@unittest.skipUnless(HAVE_SWAY and SAVER, "needs root (for the test user), sway, grim and wtype")
class FrozenCompositor(unittest.TestCase):
    """A compositor that stops answering (stopped, or hung) must not keep the saver from ending
    when it is asked to: its swaps and round trips wait on the compositor."""

    def test_a_termination_request_ends_the_run_while_the_compositor_is_stopped(self):
        sway = SwaySession(640, 480)
        sway.start()
        try:
            saver = program_under_test(sway.install(SAVER_BINARY))
            for args in (("/s",), ("--wallpaper",)):
                with self.subTest(args=args):
                    trace = os.path.join(sway.home, "trace.jsonl")
                    p = sway.spawn(saver, *args, "--trace", trace)
                    end = time.time() + 20
                    while time.time() < end and not (os.path.exists(trace) and os.path.getsize(trace) > 20000):
                        time.sleep(0.1)
                    self.assertIsNone(p.poll(), "the show must be running")
                    os.kill(sway.sway.pid, signal.SIGSTOP)
                    try:
                        # Long enough for every buffer to be waiting on the compositor.
                        time.sleep(1.5)
                        asked = time.time()
                        p.terminate()
                        code = wait_exit(p, 10)
                        took = time.time() - asked
                        stuck = stuck_report(p) if code is None else ""
                    finally:
                        os.kill(sway.sway.pid, signal.SIGCONT)
                    if code is None:
                        self.fail("a stopped compositor kept the saver from ending\n" + stuck)
                    self.assertEqual(code, -signal.SIGTERM)
                    print("%s: ended %.2f s after SIGTERM with the compositor stopped" % (args[0], took), file=sys.stderr)
                    # Half a second is the saver's own deadline; the rest is room for a loaded machine.
                    self.assertLess(took, 5.0)
                    os.unlink(trace)
        finally:
            sway.stop()


class NoWindowSystem(unittest.TestCase):
    @unittest.skipUnless(SAVER, "needs the program")
    def test_messages_and_exit_codes(self):
        cases = [
            # (arguments, environment additions, exit code, words in the message)
            (["/s"], {}, 1, ["no Wayland compositor", "no X display"]),
            (["/s", "--platform", "wayland"], {"WAYLAND_DISPLAY": "velmora-nowhere"}, 1, ["velmora-nowhere"]),
            (["/s", "--platform", "x11"], {"WAYLAND_DISPLAY": "velmora-nowhere"}, 1, ["display"]),
            (["--wallpaper", "--platform", "x11"], {"DISPLAY": os.environ.get("DISPLAY", "")}, 1,
             ["display"] if not os.environ.get("DISPLAY") else ["layer shell"]),
            (["/s", "--platform", "mir"], {}, 2, ["--platform wants x11 or wayland"]),
        ]
        for args, extra, code, words in cases:
            with self.subTest(args=args):
                env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
                env.update({k: v for k, v in extra.items() if v})
                env["XDG_RUNTIME_DIR"] = env.get("XDG_RUNTIME_DIR") or "/tmp"
                r = subprocess.run([SAVER] + args, env=env, capture_output=True, text=True, timeout=30)
                self.assertEqual(r.returncode, code, r.stderr)
                for word in words:
                    self.assertIn(word, r.stderr)


HAVE_WESTON = all(shutil.which(t) for t in ("weston", "weston-screenshooter")) and os.geteuid() == 0


class WestonSession(SwaySession):
    """A headless weston drawing with its pixman renderer, in the same kind of session."""

    def start(self):
        socket = "velmora-weston"
        log = open(os.path.join(self.root, "sway.log"), "wb")
        self.sway = subprocess.Popen(self.command(["weston", "--backend=headless-backend.so", "--use-pixman",
                                                   "--width=800", "--height=600", "--socket=" + socket,
                                                   "--idle-time=0", "--debug"]), stdout=log, stderr=log)
        log.close()
        end = time.time() + 20
        while time.time() < end and not os.path.exists(os.path.join(self.runtime, socket)):
            if self.sway.poll() is not None:
                break
            time.sleep(0.1)
        if not os.path.exists(os.path.join(self.runtime, socket)):
            raise RuntimeError("weston did not start:\n" + self.log())
        self.env["WAYLAND_DISPLAY"] = socket

    def screenshot(self, name, output=None):
        for old in os.listdir(self.home):
            if old.startswith("wayland-screenshot"):
                os.remove(os.path.join(self.home, old))
        subprocess.run(self.command(["weston-screenshooter"]), cwd=self.home, capture_output=True, timeout=20,
                       check=True)
        shots = [n for n in os.listdir(self.home) if n.startswith("wayland-screenshot")]
        return os.path.join(self.home, shots[0]) if shots else None


@unittest.skipUnless(HAVE_WESTON and SAVER, "needs root (for the test user) and weston")
class WestonPixman(unittest.TestCase):
    def test_the_show_is_opaque_on_a_renderer_that_reads_alpha(self):
        # weston's pixman renderer composites by the buffer's alpha: wherever the show blended
        # (text, sprites, the sky's clear) a buffer that is not opaque lets the desktop through.
        weston = WestonSession(800, 600)
        try:
            weston.start()
            saver = program_under_test(weston.install(SAVER_BINARY))
            p = weston.spawn(saver, "/s")
            rgb = os.path.join(weston.root, "weston-rgb.png")
            end, logo, alpha = time.time() + 30, 0, None
            while time.time() < end and logo < 500:
                time.sleep(1)
                shot = weston.screenshot("weston.png")
                if not shot:
                    continue
                # The show is up once its logo (bottom right) is.
                subprocess.run(["convert", shot, "-alpha", "off", "png24:" + rgb], check=True, timeout=30)
                w, h, rows = read_png_rgb(rgb)
                logo = sum(lum(rows, x, y) > 150 for y in range(360, 480) for x in range(540, 780))
                # The output keeps the alpha the show's buffer had: the least of it, 0..1.
                alpha = float(subprocess.run(["convert", shot, "-alpha", "extract", "-format", "%[fx:minima]",
                                              "info:"], capture_output=True, text=True, timeout=30).stdout)
            self.assertIsNone(p.poll(), stuck_report(p) if p.poll() is not None else "")
            self.assertGreaterEqual(logo, 500, "the show appeared")
            self.assertEqual(alpha, 1.0, "parts of the show are not opaque")
        finally:
            weston.stop()


if __name__ == "__main__":
    run_tests()
