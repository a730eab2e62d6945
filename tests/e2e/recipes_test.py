# SPDX-License-Identifier: MIT
"""The recipes the README and the manual give, run as written against the real tools: swayidle on
a headless sway and xautolock on an X server without a screen-saver manager (each starts the
saver, and a later step of the same recipe must still happen while the show runs), and the note
on sway's own wallpaper."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wayland"))
from saver_testlib import (program_under_test, read_png_rgb, run_tests, running, system_user,  # noqa: E402
                           terminate_processes, wait_for)
from sway_session import SwaySession  # noqa: E402

SAVER = os.environ.get("VELMORA3D")
ROOT = os.geteuid() == 0


def share_lit(path, box):
    """Share of pixels in box (x0, y0, x1, y1) that are not black."""
    _, _, rows = read_png_rgb(path)
    x0, y0, x1, y1 = box
    lit = sum(1 for y in range(y0, y1) for x in range(x0, x1) if max(rows[y][3 * x:3 * x + 3]) > 1)
    return lit / ((x1 - x0) * (y1 - y0))


def rgb_share(path, box, colour, tolerance=3):
    """Share of pixels in box that have colour, each channel within tolerance."""
    _, _, rows = read_png_rgb(path)
    x0, y0, x1, y1 = box
    near = sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if all(abs(rows[y][3 * x + i] - colour[i]) <= tolerance for i in range(3)))
    return near / ((x1 - x0) * (y1 - y0))


def install_saver(folder):
    """The saver as `velmora3d` in a folder of its own for PATH, as the recipes find it (with the
    run's faked clock where it asks for one). Returns (that folder, the executable that runs)."""
    real_dir, path_dir = os.path.join(folder, "real"), os.path.join(folder, "bin")
    for d in (real_dir, path_dir):
        os.mkdir(d)
        os.chmod(d, 0o755)
    real = os.path.join(real_dir, "velmora3d")
    shutil.copy(SAVER, real)
    return (path_dir if program_under_test(real, path_dir) != real else real_dir), real


@unittest.skipUnless(ROOT and SAVER and all(shutil.which(t) for t in ("sway", "swayidle", "grim", "wtype")),
                     "needs root (for the test user), sway, swayidle, grim and wtype")
class Swayidle(unittest.TestCase):
    # The README's two forms: no -w, or -w (for a before-sleep locker) with the saver backgrounded.
    RECIPES = {
        "without -w": ([], "velmora3d /s"),
        "-w, saver in the background": (["-w"], "velmora3d /s &"),
    }

    def test_saver_starts_on_idle_and_later_timeouts_still_fire(self):
        for name, (flags, command) in self.RECIPES.items():
            with self.subTest(name):
                self.run_recipe(flags, command)

    def run_recipe(self, flags, command):
        sway = SwaySession(640, 480)
        try:
            sway.start()
            # Before the show starts: a keyboard that appears later races the show's own.
            sway.hold_keyboard()
            bin_dir, saver_path = install_saver(sway.root)
            mark = os.path.join(sway.home, "later-timeout")
            env = {"PATH": bin_dir + ":" + sway.env["PATH"]}
            idle = sway.spawn("swayidle", *flags, "timeout", "1", command,
                              "timeout", "3", "touch " + shlex.quote(mark), env=env)
            saver = wait_for(lambda: running(saver_path), 30, 0.2)
            self.assertTrue(saver, "swayidle started no velmora3d")
            lit = []
            shot = lambda: lit.append(share_lit(sway.screenshot("idle.png"), (240, 160, 400, 320))) or lit[-1] > 0.9
            self.assertTrue(wait_for(shot, 60, 0.5), "no globe on the output while idle: %s lit" % lit[-3:])
            # The later timeout is not held back by the show.
            self.assertTrue(wait_for(lambda: os.path.exists(mark), 30, 0.1), "the 3 s timeout did not fire while the show ran")
            self.assertEqual(running(saver_path), saver, "the show must still run")
            self.assertIsNone(idle.poll(), "swayidle ended")
            sway.run("wtype", "a")
            self.assertTrue(wait_for(lambda: not running(saver_path), 30, 0.05),
                            "a typed character must end the show")
        finally:
            sway.stop()


@unittest.skipUnless(ROOT and SAVER and all(shutil.which(t) for t in ("sway", "swaybg", "grim")),
                     "needs root (for the test user), sway, swaybg and grim")
class SwayBackground(unittest.TestCase):
    """The note on sway's wallpaper: with an `output * bg` line (Debian's /etc/sway/config has
    one) or without it, --wallpaper is seen over sway's own background."""

    def test_the_show_is_seen_with_and_without_the_bg_line(self):
        for bg in (True, False):
            with self.subTest(bg_line=bg):
                sway = SwaySession(640, 480)
                try:
                    if bg:
                        with open(sway.config, "a") as f:
                            f.write("output * bg #336699 solid_color\n")
                    sway.start()
                    middle = (280, 200, 360, 280)
                    if bg:
                        blue = lambda: rgb_share(sway.screenshot("bg.png"), middle, (0x33, 0x66, 0x99)) > 0.99
                        self.assertTrue(wait_for(blue, 30, 0.3), "swaybg's colour never showed")
                    _, saver_path = install_saver(sway.root)
                    wall = sway.spawn(saver_path, "--wallpaper")
                    # The show's first frames come within seconds; it draws all the while.
                    self.assertTrue(wait_for(lambda: running(saver_path), 30, 0.1))
                    lit = lambda: share_lit(sway.screenshot("wall.png"), middle) > 0.9
                    self.assertTrue(wait_for(lit, 60, 0.5), "no globe on the background")
                    self.assertIsNone(wall.poll(), "the wallpaper ended")
                finally:
                    sway.stop()


@unittest.skipUnless(ROOT and SAVER and all(shutil.which(t) for t in ("Xvfb", "xautolock", "xdotool", "import")),
                     "needs root (for the test user), Xvfb, xautolock, xdotool and ImageMagick")
class Xautolock(unittest.TestCase):
    """X11 without a screen-saver manager: the recipe's xautolock line, with `xautolock -locknow`
    standing in for the idle minutes."""

    def test_locker_line_runs_the_show_and_again_after_it_ends(self):
        user = system_user("velmora3d-test")
        tmp = tempfile.mkdtemp(prefix="velmora3d-xautolock-")
        os.chmod(tmp, 0o755)
        procs = []
        try:
            bin_dir, saver_path = install_saver(tmp)
            home = os.path.join(tmp, "home")
            os.mkdir(home, 0o700)
            os.chown(home, user.pw_uid, user.pw_gid)
            r, w = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-ac", "-noreset",
                                     "-screen", "0", "640x480x24"], pass_fds=(w,),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            procs.append(xvfb)
            os.close(w)
            with os.fdopen(r) as f:
                display = ":" + f.readline().strip()
            env = {"PATH": bin_dir + ":/usr/bin:/bin", "HOME": home, "DISPLAY": display, "LANG": "C.UTF-8",
                   "XDG_RUNTIME_DIR": home, "XDG_CONFIG_HOME": os.path.join(home, ".config")}
            as_user = lambda *args: (["setpriv", "--reuid", str(user.pw_uid), "--regid", str(user.pw_gid),
                                      "--clear-groups", "env", "-i"] + ["%s=%s" % kv for kv in env.items()] + list(args))
            # The recipe's line, as a session would start it.
            procs.append(subprocess.Popen(as_user("xautolock", "-time", "5", "-locker", "velmora3d /s"),
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            shot_path = os.path.join(tmp, "screen.png")

            lit = []

            def globe():
                subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", "-type",
                                "TrueColor", "png24:" + shot_path], check=True, capture_output=True, timeout=30)
                lit.append(share_lit(shot_path, (280, 200, 360, 280)))
                return lit[-1] > 0.9

            for round in ("first", "second"):
                time.sleep(0.5)  # xautolock looks for commands about every second
                subprocess.run(as_user("xautolock", "-locknow"), check=True, capture_output=True, timeout=30)
                self.assertTrue(wait_for(lambda: running(saver_path), 30, 0.05), "%s: no show" % round)
                self.assertTrue(wait_for(globe, 60, 0.5), "%s: no globe on the screen: %s lit, shows running %s"
                                % (round, lit[-3:], running(saver_path)))
                subprocess.run(["xdotool", "key", "a"], env=dict(os.environ, DISPLAY=display), check=True, timeout=30)
                self.assertTrue(wait_for(lambda: not running(saver_path), 30, 0.05),
                                "%s: a key must end the show" % round)
        finally:
            terminate_processes(procs)
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    run_tests()
