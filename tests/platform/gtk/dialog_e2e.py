# SPDX-License-Identifier: MIT
"""End-to-end tests of the settings dialog on a real X server (run under Xvfb), driven with xdotool.

The driver shows the dialog on a settings file of the test's own; keys go to it through XTEST.
Set VELMORA_TEST_SHOTS to a folder to keep the screenshots taken.
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
from saver_testlib import run_tests  # noqa: E402

DRIVER = os.environ.get("VELMORA_DIALOG_DRIVER")
X_HELPER = os.environ.get("VELMORA_X_HELPER")
PICTURE = os.environ.get("VELMORA_DIALOG_PICTURE")
PICTURE_2X = os.environ.get("VELMORA_DIALOG_PICTURE_2X")
SHOTS = os.environ.get("VELMORA_TEST_SHOTS")
CAPTION = "Velmora 3D Screensaver"


def run(*args, check=True, timeout=10):
    return subprocess.run(args, capture_output=True, text=True, check=check, timeout=timeout).stdout.strip()


def dialog_windows():
    out = run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % CAPTION, check=False)
    return [int(w) for w in out.split()]


def wait_until(pred, seconds):
    end = time.time() + seconds
    while time.time() < end:
        value = pred()
        if value:
            return value
        time.sleep(0.1)
    return pred()


def geometry(win):
    vals = {}
    for line in run("xwininfo", "-id", str(win)).splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            vals[key] = int(value)
    return vals["Absolute upper-left X"], vals["Absolute upper-left Y"], vals["Width"], vals["Height"]


def read_ppm(data):
    """(width, height, rgb bytes) of a binary PPM with maxval 255."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255"
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:pos + 1 + w * h * 3]


class Image:
    def __init__(self, ppm):
        self.w, self.h, self.px = read_ppm(ppm)

    def rgb(self, x, y):
        i = 3 * (y * self.w + x)
        return self.px[i], self.px[i + 1], self.px[i + 2]


def ppm_of(*command):
    return subprocess.run(command, capture_output=True, check=True, timeout=20).stdout


def screenshot(name=None):
    data = ppm_of("import", "-window", "root", "-depth", "8", "ppm:-")
    if SHOTS and name:
        os.makedirs(SHOTS, exist_ok=True)
        with open(os.path.join(SHOTS, name + ".ppm"), "wb") as f:
            f.write(data)
    return Image(data)


def reference_picture(path=None, *convert):
    return Image(ppm_of("convert", path or PICTURE, *convert, "-depth", "8", "ppm:-"))


def picture_match(shot, win, ref, reach=14):
    """Smallest mean colour difference of the reference picture placed near the dialog's top-left."""
    x0, y0, _, _ = geometry(win)
    best = None
    for dy in range(0, reach):
        for dx in range(0, reach):
            total, n = 0, 0
            for y in range(0, ref.h, 6):
                for x in range(0, ref.w, 6):
                    a, b = ref.rgb(x, y), shot.rgb(x0 + dx + x, y0 + dy + y)
                    total += abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2])
                    n += 3
            if best is None or total / n < best[0]:
                best = (total / n, dx, dy)
    return best


def link_pixels(shot, win):
    """Screen positions of the link's blue text inside the dialog."""
    x0, y0, w, h = geometry(win)
    found = []
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            r, g, b = shot.rgb(x, y)
            if b >= 200 and r <= 80 and g <= 80:
                found.append((x, y))
    return found


def read_ini(path):
    """[(section, key, value)] in file order."""
    entries, section = [], None
    with open(path, newline="") as f:
        for line in f.read().splitlines():
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
            elif "=" in line:
                key, _, value = line.partition("=")
                entries.append((section, key.strip(), value.strip()))
    return entries


def settings_of(path):
    return {(s.lower(), k.lower()): v for s, k, v in read_ini(path)}


_holder = None


def setUpModule():
    # Xvfb resets when its last client leaves, and a dialog started during the reset cannot
    # connect; one idle client for the whole run prevents that.
    global _holder
    if os.environ.get("DISPLAY"):
        _holder = subprocess.Popen([X_HELPER, "hold"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        _holder.stdout.readline()


def tearDownModule():
    if _holder:
        _holder.stdin.close()
        _holder.stdout.close()
        _holder.wait(timeout=10)


class DialogTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.ini = os.path.join(self.tmp.name, "Zuruzod.ini")
        self.env = dict(os.environ)
        self.env["NO_AT_BRIDGE"] = "1"  # no accessibility bus under Xvfb
        self.procs = []
        self.logs = []

    def tearDown(self):
        self.stop_all()
        self.tmp.cleanup()

    def stop_all(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        wait_until(lambda: dialog_windows() == [], 5)

    def start(self, *args, ini=None, env=None):
        self.logs.append(os.path.join(self.tmp.name, "driver-%d.log" % len(self.procs)))
        log = open(self.logs[-1], "w")
        p = subprocess.Popen([DRIVER, *args, ini or self.ini], env=env or self.env, stdout=log,
                             stderr=subprocess.STDOUT)
        log.close()
        self.procs.append(p)
        return p

    def open_dialog(self, *args, ini=None, env=None):
        """Starts the driver and returns (process, the dialog's window) with keyboard focus on it."""
        self.stop_all()  # a failed case before this one may have left its dialog open
        self.assertEqual(dialog_windows(), [], "a dialog from an earlier test is still open")
        p = self.start(*args, ini=ini, env=env)
        wins = wait_until(dialog_windows, 15)
        if len(wins) != 1:
            with open(self.logs[-1]) as f:
                self.fail("the dialog did not appear (windows %s, exit status %s): %s" % (wins, p.poll(), f.read()))
        self.focus(wins[0])
        return p, wins[0]

    def focus(self, win):
        run("xdotool", "windowfocus", "--sync", str(win))
        time.sleep(0.3)  # let GTK take the focus and draw

    def keys(self, *names):
        for name in names:
            run("xdotool", "key", name)
            time.sleep(0.12)

    def assert_exits(self, p, seconds=5):
        try:
            rc = p.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.fail("the dialog did not close")
        if rc != 0:
            with open(self.logs[self.procs.index(p)]) as f:
                self.fail("the dialog ended with status %s: %s" % (rc, f.read()))
        self.assertTrue(wait_until(lambda: dialog_windows() == [], 5), "the dialog's window stayed")

    def save(self):
        """Presses the focused button: Save when the dialog opens, whose order is Save, Cancel,
        Show FPS and the three lists."""
        self.keys("space")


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
class Saving(DialogTest):
    def test_changed_choices_are_saved_in_order(self):
        p, win = self.open_dialog()
        self.keys("Tab", "Tab", "Tab", "Down")            # Wonder Show Seconds: 10 -> 20
        self.keys("Tab", "space")                         # open the Camera Rotation Speed list
        time.sleep(0.4)
        self.keys("Down", "Down", "Return")               # 1x -> 3x
        time.sleep(0.3)
        self.keys("shift+Tab", "shift+Tab", "space")      # tick Show FPS
        screenshot("changed")
        self.keys("shift+Tab", "shift+Tab")               # back to Save
        self.save()
        self.assert_exits(p)
        self.assertEqual(read_ini(self.ini), [("Misc", "ShowFPS", "1"), ("Main", "ShowSeconds", "20"),
                                              ("Main", "CameraSpeed", "3"), ("Main", "Monitors", "0"), ("Main", "MaxFps", "0"),
                                              ("Main", "NoFlash", "0"), ("Main", "ClockFormat", "0"),
                                              ("Main", "BurnInCare", "0"), ("Main", "Sky", "0")])

    def test_hud_and_pacing_choices_are_saved(self):
        p, win = self.open_dialog()
        self.keys(*["Tab"] * 6, "Down")                   # Frame Rate Cap: Display -> 60
        self.keys("Tab", "Down", "Down")                  # Clock Format: Locale -> 12-hour
        self.keys("Tab", "Down")                          # Sky: Designed -> Real Sun
        self.keys("Tab", "space", "Tab", "space")         # tick No Flashes and Burn-in Care
        screenshot("hud-choices")
        self.keys("Tab", "Tab")                           # round past Credits to Save
        self.save()
        self.assert_exits(p)
        got = {k: v for (_, k), v in settings_of(self.ini).items()}
        self.assertEqual(got, {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0",
                               "maxfps": "60", "noflash": "1", "clockformat": "2", "burnincare": "1",
                               "sky": "1"})

    def test_stored_values_load_into_the_lists_and_save_back(self):
        # Saving unchanged writes back what the dialog showed.
        PLAIN = {"maxfps": "0", "noflash": "0", "clockformat": "0", "burnincare": "0", "sky": "0"}
        cases = [
            ("[Main]\r\nCameraSpeed=02\r\nMonitors=2\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "2", "monitors": "2", **PLAIN}),
            ("[main]\r\nshowseconds = 30 \r\ncameraspeed=0x3\r\n[MISC]\r\nShowFPS=2\r\n[Other]\r\nKeep=me\r\n",
             {"showfps": "1", "showseconds": "30", "cameraspeed": "3", "keep": "me", "monitors": "0", **PLAIN}),
            ("[Main]\r\nShowSeconds=15\r\nCameraSpeed=0\r\n[Misc]\r\nShowFPS=yes\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0", **PLAIN}),
            ("[Main]\r\nShowSeconds=020\r\nCameraSpeed=4\r\nMonitors=5\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0", **PLAIN}),
            ("[Main]\r\nShowSeconds=20\r\nCameraSpeed=-2\r\nMonitors=1\r\n[Misc]\r\nShowFPS=-1\r\n",
             {"showfps": "1", "showseconds": "20", "cameraspeed": "1", "monitors": "1", **PLAIN}),
            ("[Main]\r\nMaxFps=15\r\nNoFlash=2\r\nClockFormat=1\r\nBurnInCare=1\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0", "maxfps": "15", "noflash": "1",
              "clockformat": "1", "burnincare": "1", "sky": "0"}),
            ("[Main]\r\nSky=1\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0", **PLAIN, "sky": "1"}),
            ("[Main]\r\nMaxFps=45\r\nNoFlash=no\r\nClockFormat=3\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0", **PLAIN}),
        ]
        for i, (content, expected) in enumerate(cases):
            with self.subTest(content=content):
                with open(self.ini, "w", newline="") as f:
                    f.write(content)
                p, win = self.open_dialog()
                if i == 0:
                    screenshot("loaded-02")
                self.save()
                self.assert_exits(p)
                got = {k: v for (_, k), v in settings_of(self.ini).items()}
                self.assertEqual(got, expected)

    def test_no_file_shows_defaults_and_save_creates_it(self):
        p, win = self.open_dialog()
        self.save()
        self.assert_exits(p)
        self.assertEqual(read_ini(self.ini), [("Misc", "ShowFPS", "0"), ("Main", "ShowSeconds", "10"),
                                              ("Main", "CameraSpeed", "1"), ("Main", "Monitors", "0"), ("Main", "MaxFps", "0"),
                                              ("Main", "NoFlash", "0"), ("Main", "ClockFormat", "0"),
                                              ("Main", "BurnInCare", "0"), ("Main", "Sky", "0")])

    def test_unwritable_file_shows_the_error_and_keeps_the_choices(self):
        blocker = os.path.join(self.tmp.name, "blocker")
        with open(blocker, "w") as f:
            f.write("a file where a folder should be\n")
        ini = os.path.join(blocker, "Zuruzod.ini")
        p, win = self.open_dialog(ini=ini)
        self.keys("Tab", "Tab", "Tab", "Down", "Down")    # Wonder Show Seconds: 30
        self.keys(*["Tab"] * 9)                           # round past Credits to Save
        self.save()
        wins = wait_until(lambda: len(dialog_windows()) == 2 and dialog_windows(), 5)
        self.assertTrue(wins, "no error box appeared")
        error_box = [w for w in wins if w != win][0]
        screenshot("unwritable")
        self.assertIsNone(p.poll(), "the dialog must stay open")
        self.focus(error_box)
        self.keys("Return")                               # the error box's OK
        self.assertTrue(wait_until(lambda: dialog_windows() == [win], 5), "the dialog must stay open alone")
        self.assertIsNone(p.poll())
        with open(blocker) as f:
            self.assertEqual(f.read(), "a file where a folder should be\n")

        # Once the folder can be made, saving again writes the choices kept from before.
        os.remove(blocker)
        self.focus(win)
        self.save()
        self.assert_exits(p)
        self.assertEqual(settings_of(ini)[("main", "showseconds")], "30")


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class Closing(DialogTest):
    def test_every_way_but_save_writes_nothing(self):
        ways = {
            "Escape": lambda win: self.keys("Escape"),
            "Cancel button": lambda win: self.keys("shift+Tab", "space"),
            "Enter on the check box (Cancel is the default)": lambda win: self.keys("Return"),
            "close box": lambda win: run(X_HELPER, "close", str(win)),
            "window destroyed": lambda win: run("xdotool", "windowclose", str(win), check=False),
        }
        for name, close in ways.items():
            with self.subTest(name):
                p, win = self.open_dialog()
                self.keys("Tab", "Tab", "space")          # tick Show FPS first
                close(win)
                self.assert_exits(p)
                self.assertFalse(os.path.exists(self.ini), "closing without Save left a file")

    def test_window_destroyed_while_redrawing_ends_as_cancel(self):
        # The toolkit's requests about a window destroyed under it fail; caught unfiltered they
        # ended the process with status 1 about one time in three. Several rounds catch that.
        for round in range(6):
            with self.subTest(round=round):
                p, win = self.open_dialog()
                # Keys at once, then the window goes while their redraw is on its way.
                run("xdotool", "key", "Tab", "Tab", "space")
                run("xdotool", "windowclose", str(win), check=False)
                self.assert_exits(p)
                self.assertFalse(os.path.exists(self.ini))

    def test_existing_file_is_left_untouched(self):
        content = "[Main]\r\nShowSeconds=15\r\n"
        with open(self.ini, "w", newline="") as f:
            f.write(content)
        p, win = self.open_dialog()
        self.keys("Tab", "Tab", "Tab", "Down", "Escape")
        self.assert_exits(p)
        with open(self.ini, newline="") as f:
            self.assertEqual(f.read(), content)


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


if __name__ == "__main__":
    run_tests()
