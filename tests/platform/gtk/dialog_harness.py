# SPDX-License-Identifier: MIT
"""What the settings dialog's end-to-end tests share: the driver, xdotool, screenshots and their pictures.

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


def hold_display():
    # Xvfb resets when its last client leaves, and a dialog started during the reset cannot
    # connect; one idle client for the whole run prevents that.
    global _holder
    if os.environ.get("DISPLAY"):
        _holder = subprocess.Popen([X_HELPER, "hold"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        _holder.stdout.readline()


def release_display():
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
