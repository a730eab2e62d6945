# SPDX-License-Identifier: MIT
"""The settings dialog as it looks: size, pictures, the link, the credits, and the error without a display."""
import os
import subprocess
import tempfile
import time
import unittest

from dialog_harness import (
    DRIVER, PICTURE, PICTURE_2X, run, dialog_windows, wait_until, geometry, screenshot,
    reference_picture, picture_match, link_pixels, settings_of, DialogTest
)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class Appearance(DialogTest):
    def test_centred_fixed_size_dialog_with_picture_and_blue_link(self):
        p, win = self.open_dialog()
        x, y, w, h = geometry(win)
        root = run("xwininfo", "-root")
        sw = int(root.split("Width:")[1].split()[0])
        sh = int(root.split("Height:")[1].split()[0])
        # Designed at 415 x 231 with three lists and one check box; the three more lists and two
        # more check boxes, and the theme's taller controls, add height.
        self.assertTrue(415 <= w <= 440 and 300 <= h <= 450, (w, h))
        self.assertLessEqual(abs(x - (sw - w) // 2), 1)
        self.assertLessEqual(abs(y - (sh - h) // 2), 1)
        hints = run("xprop", "-id", str(win), "WM_NORMAL_HINTS")
        self.assertIn("minimum size: %d by %d" % (w, h), hints)
        self.assertIn("maximum size: %d by %d" % (w, h), hints)

        shot = screenshot("dialog")
        diff, dx, dy = picture_match(shot, win, reference_picture())
        self.assertLess(diff, 12, "the dialog picture is not shown intact near (5, 4)")
        self.assertTrue(3 <= dx <= 10 and 2 <= dy <= 10, (dx, dy))
        blue = link_pixels(shot, win)
        self.assertGreater(len(blue), 100, "no blue link text")
        left = min(px for px, _ in blue) - x
        top = min(py for _, py in blue) - y
        self.assertTrue(140 <= left <= 160 and 30 <= top <= 60, (left, top))
        self.keys("Escape")
        self.assert_exits(p)

    @unittest.skipUnless(PICTURE_2X, "needs the 2x dialog picture")
    def test_screen_scaled_by_two_shows_the_2x_picture(self):
        p, win = self.open_dialog(env=dict(self.env, GDK_SCALE="2"))
        shot = screenshot("dialog-scale-2")
        sharp = picture_match(shot, win, reference_picture(PICTURE_2X), reach=28)
        self.assertLess(sharp[0], 6, "the 2x picture is not shown pixel for pixel")
        self.assertTrue(6 <= sharp[1] <= 20 and 4 <= sharp[2] <= 20, sharp)
        # Not the 1x picture enlarged: that one matches clearly worse.
        enlarged = picture_match(shot, win, reference_picture(PICTURE, "-filter", "triangle", "-resize", "200%"), reach=28)
        self.assertGreater(enlarged[0], sharp[0] + 1, (enlarged, sharp))
        self.keys("Escape")
        self.assert_exits(p)

    def test_damaged_picture_never_stops_the_dialog(self):
        with open(PICTURE, "rb") as f:
            good = f.read()
        # (bytes, whether the panel must stay empty); a cut-off picture may show its first rows.
        cases = {
            "empty": (b"", True),
            "garbage": (b"\xff\xd8\xff" + b"\x13" * 4000, True),
            "truncated": (good[:len(good) // 2], False),
        }
        for name, (data, empty) in cases.items():
            with self.subTest(name):
                bad = os.path.join(self.tmp.name, name + ".jpg")
                with open(bad, "wb") as f:
                    f.write(data)
                p, win = self.open_dialog("--picture", bad)
                x, y, _, _ = geometry(win)
                shot = screenshot("damaged-" + name)
                if empty:
                    lum = [sum(shot.rgb(x + px, y + py)) for py in range(20, 180, 5) for px in range(15, 115, 5)]
                    self.assertLess(max(lum) - min(lum), 30, "the picture panel should be empty")
                self.save()
                self.assert_exits(p)
                self.assertEqual(settings_of(self.ini)[("main", "showseconds")], "10")
                os.remove(self.ini)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class Link(DialogTest):
    def click_link(self, win):
        blue = link_pixels(screenshot(), win)
        self.assertTrue(blue, "no link to click")
        x = sorted(px for px, _ in blue)[len(blue) // 2]
        y = sorted(py for _, py in blue)[len(blue) // 2]
        run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def test_click_opens_the_address_as_one_argument_and_keeps_the_dialog(self):
        bin_dir = os.path.join(self.tmp.name, "bin")
        os.makedirs(bin_dir)
        record = os.path.join(self.tmp.name, "opened")
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$#" "$@" > "%s"\n' % record)
        os.chmod(opener, 0o755)
        env = dict(self.env, PATH=bin_dir + os.pathsep + self.env.get("PATH", ""))
        # Characters a shell would act on must reach the opener untouched.
        url = "https://velmora.example/a b;touch %s/x" % self.tmp.name
        p, win = self.open_dialog("--url", url, env=env)
        self.click_link(win)
        self.assertTrue(wait_until(lambda: os.path.exists(record) and os.path.getsize(record) > 0, 5),
                        "the opener was not started")
        with open(record) as f:
            self.assertEqual(f.read().splitlines(), ["1", url])
        self.assertFalse(os.path.exists(os.path.join(self.tmp.name, "x")))
        time.sleep(0.3)
        self.assertIsNone(p.poll(), "the dialog must stay open")
        self.assertEqual(dialog_windows(), [win])
        self.focus(win)
        self.keys("Escape")
        self.assert_exits(p)
        self.assertFalse(os.path.exists(self.ini))

    def test_missing_opener_is_not_reported(self):
        env = dict(self.env, PATH=os.path.join(self.tmp.name, "nothing-here"))
        p, win = self.open_dialog(env=env)
        self.click_link(win)
        time.sleep(0.5)
        self.assertIsNone(p.poll())
        self.assertEqual(dialog_windows(), [win], "nothing is shown when the browser cannot start")
        self.focus(win)
        self.keys("Escape")
        self.assert_exits(p)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class Credits(DialogTest):
    def test_credits_button_shows_the_notices_and_keeps_the_dialog(self):
        p, win = self.open_dialog()
        self.keys("alt+c")
        credits = wait_until(lambda: run("xdotool", "search", "--onlyvisible", "--name", "^Credits$",
                                         check=False).split(), 5)
        self.assertTrue(credits, "the Credits button opens the credits")
        time.sleep(0.5)  # drawn
        shot = screenshot("credits")
        x0, y0, w, h = geometry(credits[0])
        # Lines of dark text on the page: enough ink, in many rows, none of it one flat block.
        ink_rows = sum(1 for y in range(y0, y0 + h, 2)
                       if sum(1 for x in range(x0, x0 + w, 2) if sum(shot.rgb(x, y)) < 200) > 2)
        self.assertGreater(ink_rows, 40, "the window shows many lines of text")
        self.keys("Escape")
        self.assertTrue(wait_until(lambda: dialog_windows() == [win], 5), "the credits close, the dialog stays")
        self.assertIsNone(p.poll())
        self.focus(win)
        self.keys("Escape")
        self.assert_exits(p)


class NoDisplay(unittest.TestCase):
    def test_clear_error_without_a_display(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        with tempfile.TemporaryDirectory() as tmp:
            ini = os.path.join(tmp, "Zuruzod.ini")
            p = subprocess.run([DRIVER, ini], env=env, capture_output=True, text=True, timeout=20)
            self.assertEqual(p.returncode, 1, p.stderr)
            self.assertIn("display", p.stderr)
            self.assertFalse(os.path.exists(ini))
