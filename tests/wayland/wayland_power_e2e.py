# SPDX-License-Identifier: MIT
"""velmora3d on Wayland with its outputs powered off and on, on a headless sway started by the
test. sway offers the output power protocol, but headless outputs cannot be powered off (its
`dpms off` fails on them and they go on showing frames), so output_power_proxy.py stands
between the saver and sway and reports each output's power mode as a compositor does, while
everything else is sway's own."""
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from saver_testlib import globe_in_picture, program_under_test, read_png_rgb, run_tests, wait_exit, wait_for  # noqa: E402
from sway_session import SwaySession  # noqa: E402

SAVER_BINARY = os.environ.get("VELMORA3D")
PROXY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "output_power_proxy.py")
HAVE_SWAY = all(shutil.which(t) for t in ("sway", "swaymsg", "grim")) and os.geteuid() == 0
# A second at each site and the slowest orbit: the camera moves most of the time, so nearly
# every step draws and presents a new frame.
MOVING = ("--seconds-per-site", "1", "--camera-speed", "1")


class PowerProxy:
    """The proxy, run as the session's user, with its commands."""

    def __init__(self, sway):
        self.proc = subprocess.Popen(sway.command(["python3", sway.install(PROXY), sway.env["WAYLAND_DISPLAY"],
                                                   "wayland-power"]),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ready = self.proc.stdout.readline().split()
        if ready[:1] != ["ready"]:
            raise RuntimeError("the power proxy did not start")
        self.socket = ready[1]

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.proc.stdout.readline().strip()

    def report(self):
        return json.loads(self.command("report"))

    def stop(self):
        self.proc.stdin.close()
        if wait_exit(self.proc, 5) is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()


def pixels_changed(a, b, box):
    """How many pixels differ between two screenshots inside box [left, top, width, height]."""
    (w, h, ra), (_, _, rb) = read_png_rgb(a), read_png_rgb(b)
    left, top = max(0, int(box[0])), max(0, int(box[1]))
    right, bottom = min(w, int(box[0] + box[2]) + 1), min(h, int(box[1] + box[3]) + 1)
    return sum(ra[y][3 * x:3 * x + 3] != rb[y][3 * x:3 * x + 3] for y in range(top, bottom) for x in range(left, right))


@unittest.skipUnless(HAVE_SWAY and SAVER_BINARY, "needs root (for the test user), sway and grim")
class PoweredOff(unittest.TestCase):
    """Two headless outputs of different sizes, each with a power mode the proxy reports."""

    @classmethod
    def setUpClass(cls):
        cls.sway = SwaySession.two_outputs()
        cls.saver = program_under_test(cls.sway.install(SAVER_BINARY))

    @classmethod
    def tearDownClass(cls):
        cls.sway.stop()

    def setUp(self):
        self.power = PowerProxy(self.sway)
        self.procs = []

    def tearDown(self):
        self.end_savers()
        self.power.stop()

    def end_savers(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.communicate()
        self.procs = []

    def start(self, *args):
        trace = os.path.join(self.sway.home, "power-%s.jsonl" % args[0].strip("-/"))
        if os.path.exists(trace):
            os.unlink(trace)
        p = self.sway.spawn(self.saver, *args, "--trace", trace, env={"WAYLAND_DISPLAY": self.power.socket})
        self.procs.append(p)

        def steps():
            if not os.path.exists(trace):
                return []
            with open(trace) as f:
                return [json.loads(l) for l in f if l.endswith("\n")]
        return p, steps

    def shot(self, name, output, want_globe=True, seconds=20):
        """A screenshot of the output, once it shows the globe (or at once when not wanted)."""
        end, why = time.monotonic() + seconds, ""
        while True:
            path = self.sway.screenshot(name, output)
            ok, why = globe_in_picture(*read_png_rgb(path))
            if ok or not want_globe:
                return path
            if time.monotonic() > end:
                self.fail("%s shows no centred globe: %s" % (output, why))
            time.sleep(0.3)

    def changed(self, before, name, box):
        """A new screenshot of the first output if it shows the globe and differs from before
        inside box, else None."""
        path = self.sway.screenshot(name, "HEADLESS-1")
        globe, _ = globe_in_picture(*read_png_rgb(path))
        return path if globe and pixels_changed(before, path, box) > 20 else None

    def steps_in(self, steps, seconds):
        before = len(steps())
        time.sleep(seconds)
        return len(steps()) - before

    def settle(self, steps, since):
        """Waits until the saver has had time to hear of a change (it asks every second) and
        has taken no step for half a second, or 10 s have gone."""
        end = time.monotonic() + 10
        last, quiet_since = len(steps()), time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.1)
            now = len(steps())
            if now != last:
                last, quiet_since = now, time.monotonic()
            elif time.monotonic() - since > 1.5 and time.monotonic() - quiet_since > 0.5:
                return

    def test_nothing_drawn_while_every_output_is_off_and_the_present_at_once_when_one_is_on(self):
        # Compositors differ: headless sway goes on asking every surface for frames whatever
        # the power; one that shows no frames on an output that is off asks nothing of the
        # surfaces there until it comes on.
        for args, frames in ((("/s",), "sent"), (("--wallpaper",), "sent"), (("/s",), "held"), (("--wallpaper",), "held")):
            with self.subTest(args=args, frames=frames):
                self.power.command("frames " + frames)
                try:
                    self.power_off_and_on(args)
                finally:
                    self.power.command("on *")
                    self.end_savers()

    def power_off_and_on(self, args):
        p, steps = self.start(*args, *MOVING)
        self.shot("first-1.png", "HEADLESS-1")
        self.shot("first-2.png", "HEADLESS-2")
        both_on = self.steps_in(steps, 2.0)
        # One output off: the other shows the show as before, not held back waiting for
        # frames of a surface on the output that is off.
        self.power.command("off HEADLESS-2")
        time.sleep(1.5)
        one_on = self.steps_in(steps, 2.0)
        print("%s: %d steps in 2 s with both outputs on, %d with one" % (args[0], both_on, one_on), file=sys.stderr)
        self.assertGreaterEqual(one_on, max(3, 0.6 * both_on), "steps in 2 s with one output off, against %d" % both_on)
        # Every output off: no step, input and signals still heard.
        off_at = time.monotonic()
        self.power.command("off *")
        self.settle(steps, off_at)
        hidden = self.steps_in(steps, 2.0)
        self.assertLessEqual(hidden, 1, "%d steps taken with every output off" % hidden)
        self.assertIsNone(p.poll(), "the saver ended with its outputs off")
        dark = self.shot("dark.png", "HEADLESS-1", want_globe=False)  # the last frame drawn
        # One back on: steps again at once, the first one bringing the show to the present.
        before = len(steps())
        self.power.command("on HEADLESS-1")
        on_at = time.monotonic()
        self.assertTrue(wait_for(lambda: len(steps()) > before, 3.0), "no step within 3 s of power on")
        print("%s: first step %.2f s after power on" % (args[0], time.monotonic() - on_at), file=sys.stderr)
        first = steps()[before]
        self.assertGreater(first["deltaTime"], 2.0, "the first step brings the show to the present")
        # On screen: the clock (the first output's, which the trace describes) shows another
        # time than the last frame before.
        clock = first["GLTimeText"]["box"]
        back = wait_for(lambda: self.changed(dark, "back-%s.png" % args[0].strip("-/"), clock), 5.0)
        self.assertTrue(back, "no globe, or the clock on the screen did not change, after power on")
        report = self.power.report()
        self.assertEqual(report["set_mode"], 0, "the saver must never set a power mode")
        self.assertGreater(report["asked"], 2)
        # Control of an output's power is exclusive while a power object lives: the saver must
        # give each back at once, or the client that powers displays off could not.
        self.assertLess(report["held_longest"], 1.0, "the saver kept control of an output's power")
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)

    def test_a_window_of_its_own_is_unseen_only_while_every_output_it_is_on_is_off(self):
        # A window is on the outputs the compositor says it entered: here it floats at (40, 40),
        # wider than the first output, so part of it lies on the second.
        p, steps = self.start("--window", *MOVING)
        rect = wait_for(lambda: self.sway.window_rect("velmora3d"), 20)
        self.assertIsNotNone(rect, "the window must show")
        spans = [o["name"] for o in self.sway.outputs()
                 if o["rect"]["x"] < rect["x"] + rect["width"] and rect["x"] < o["rect"]["x"] + o["rect"]["width"]]
        self.assertEqual(spans, ["HEADLESS-1", "HEADLESS-2"], "the window must lie across both outputs: %s" % rect)
        for name in spans:
            with self.subTest(only_off=name):
                self.power.command("off " + name)
                time.sleep(1.5)
                self.assertGreaterEqual(self.steps_in(steps, 2.0), 3, "steps with the window still seen")
                self.power.command("on *")
        off_at = time.monotonic()
        self.power.command("off *")
        self.settle(steps, off_at)
        hidden = self.steps_in(steps, 2.0)
        self.assertLessEqual(hidden, 1, "%d steps taken with every output off" % hidden)
        before = len(steps())
        self.power.command("on HEADLESS-2")
        self.assertTrue(wait_for(lambda: len(steps()) > before, 3.0), "no step within 3 s of power on")
        self.assertIsNone(p.poll())

    def test_an_output_whose_power_is_not_told_counts_as_on(self):
        # The compositor answers `failed` where an output has no power control or another
        # client holds it: the saver draws as it would without the protocol.
        self.power.command("refuse *")
        self.power.command("off *")
        p, steps = self.start("/s")
        self.shot("refused.png", "HEADLESS-1")
        self.assertGreaterEqual(self.steps_in(steps, 2.0), 3, "steps where the power is not told")
        self.assertIsNone(p.poll())
        self.assertGreater(self.power.report()["asked"], 0)


if __name__ == "__main__":
    run_tests()
