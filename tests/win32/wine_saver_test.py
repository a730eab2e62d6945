# SPDX-License-Identifier: MIT
"""Tests of Velmora3D.scr under Wine on a private Xvfb display, with a fresh Wine prefix.

Environment: VELMORA_SCR (the program), VELMORA_WIN_CHECKS (velmora_win32_checks.exe),
VELMORA_WIN_HOST (velmora_win32_host_window.exe), VELMORA_ASSETS (the project's assets/ folder),
VELMORA_WIN_SETUP (the installer), and optionally VELMORA_WINE_SHOTS, a folder that keeps the screenshots for looking at.
"""
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from saver_testlib import faked_clock, passed  # noqa: E402

SCR = os.environ.get("VELMORA_SCR")
CHECKS = os.environ.get("VELMORA_WIN_CHECKS")
HOST = os.environ.get("VELMORA_WIN_HOST")
ASSETS = os.environ.get("VELMORA_ASSETS")
SETUP = os.environ.get("VELMORA_WIN_SETUP")
SHOTS = os.environ.get("VELMORA_WINE_SHOTS")
WIDTH, HEIGHT = 1280, 720
TITLE = "Velmora 3D Screensaver"


class World:
    """The Xvfb server, the Wine prefix and the programs copied into it."""

    tmp = None
    xvfb = None
    env = None
    folder = None  # C:\velmora as a Unix path
    procs = []
    timings = {}


def run(args, timeout=30, check=True, env=None, **kw):
    return subprocess.run(args, env=env or World.env, capture_output=True, text=True, timeout=timeout,
                          check=check, **kw)


def wait_until(predicate, timeout, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def start_xvfb():
    """Xvfb on a display number that no lock file or socket claims. Not -displayfd: that server
    writes no lock file, so an "xvfb-run -a" started meanwhile takes the same number and, when
    it ends, removes the socket of ours."""
    first = 100 + os.getpid() % 400
    for n in list(range(first, 500)) + list(range(100, first)):
        if os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n):
            continue
        xvfb = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-nolisten", "tcp", "-noreset"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ready = wait_until(lambda: xvfb.poll() is not None or os.path.exists("/tmp/.X11-unix/X%d" % n), 15)
        if ready and xvfb.poll() is None:
            probe = subprocess.run(["xdotool", "getmouselocation"], env=dict(os.environ, DISPLAY=":%d" % n),
                                   capture_output=True, timeout=15)
            if probe.returncode == 0:
                return xvfb, str(n)
        xvfb.kill()
        xvfb.wait(10)
    raise RuntimeError("no free X display")


def start_world():
    World.tmp = tempfile.mkdtemp(prefix="velmora-wine-")
    World.xvfb, display = start_xvfb()
    prefix = os.path.join(World.tmp, "prefix")
    # A UTF-8 locale: Wine then maps Unix file names and arguments to Unicode whole, while its
    # ANSI code page stays 1252, which holds none of the Cyrillic, Greek or CJK letters below.
    # Wine's server keeps its socket folder in TMPDIR and leaves it: inside the test's folder.
    os.makedirs(os.path.join(World.tmp, "tmp"))
    World.env = dict(os.environ, DISPLAY=":" + display, WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
                     WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8", TMPDIR=os.path.join(World.tmp, "tmp"))
    t0 = time.monotonic()
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=World.env)
    os.makedirs(prefix)  # the server needs the folder; wineboot fills it
    # A persistent server first, so that no later command leaves one holding its output pipes.
    subprocess.run(["wineserver", "-p"], timeout=30, check=True, **quiet)
    subprocess.run(["wineboot", "-i"], timeout=180, check=False, **quiet)
    # Unmanaged windows: without a window manager, closing a managed top-most window stalls.
    run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N", "/f"], timeout=60)
    World.timings["prefix set-up"] = time.monotonic() - t0
    World.folder = os.path.join(prefix, "drive_c", "velmora")
    os.makedirs(World.folder, exist_ok=True)
    for src in (SCR, CHECKS, HOST):
        shutil.copy(src, World.folder)
    # A fresh prefix spends several seconds on its first window (desktop process, fonts); pay
    # that here so that the tests' bounds measure the saver. The helper ends at once on EOF.
    t0 = time.monotonic()
    subprocess.run(["wine", win("velmora_win32_host_window.exe")], stdin=subprocess.DEVNULL, timeout=120,
                   check=False, **quiet)
    World.timings["first window in the prefix"] = time.monotonic() - t0


def stop_world():
    for p in World.procs:
        if p.poll() is None:
            p.kill()
            p.wait(10)
    if World.env:
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=World.env, check=False)
        subprocess.run(["wineserver", "-k"], timeout=30, **quiet)
        subprocess.run(["wineserver", "-w"], timeout=30, **quiet)
    if World.xvfb:
        World.xvfb.terminate()
        try:
            World.xvfb.wait(10)
        except subprocess.TimeoutExpired:
            World.xvfb.kill()
    if World.tmp:
        shutil.rmtree(World.tmp, ignore_errors=True)


def restart_wine():
    """A new server, whose programs read the X11 driver's settings and the monitors again. Its
    background programs start here, quietly, so that none holds a later command's output pipes."""
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=World.env, check=False)
    subprocess.run(["wineserver", "-k"], timeout=30, **quiet)
    subprocess.run(["wineserver", "-w"], timeout=30, **quiet)
    subprocess.run(["wineserver", "-p"], timeout=30, **quiet)
    subprocess.run(["wine", "cmd", "/c", "exit"], stdin=subprocess.DEVNULL, timeout=120, **quiet)


def win(name):
    return "C:\\velmora\\" + name


def unix(name):
    return os.path.join(World.folder, name)


def start(args, debug=None, stdin=None, clock=None):
    """Starts a program of C:\\velmora with Wine; its output goes to files. The program's clock is
    faked (clock, or VELMORA_TEST_TIME) through the wine command, never wineserver's: the server
    runs already, started unfaked when the prefix was made or Wine restarted."""
    env = dict(World.env, WINEDEBUG=debug) if debug else World.env
    command, env = faked_clock(["wine", win(args[0])] + list(args[1:]), env, clock)
    tag = "%s-%d" % (re.sub(r"\W", "", args[0]), len(World.procs))
    out = open(os.path.join(World.tmp, tag + ".out"), "w")
    err = open(os.path.join(World.tmp, tag + ".err"), "w")
    with out, err:
        p = subprocess.Popen(command, env=env, stdin=stdin or subprocess.DEVNULL,
                             stdout=out, stderr=err, text=True)
    p.out_path, p.err_path = out.name, err.name
    World.procs.append(p)
    return p


def saver(*args, debug=None, clock=None):
    return start(("Velmora3D.scr",) + args, debug=debug, clock=clock)


class HostWindow:
    """velmora_win32_host_window.exe: a window of another process for the saver to use."""

    def __init__(self, *args):
        self.proc = start(("velmora_win32_host_window.exe",) + tuple(str(a) for a in args), stdin=subprocess.PIPE)
        line = wait_until(lambda: [l for l in self.lines() if l.startswith("hwnd ")], 30)
        if not line:
            raise AssertionError("the host window helper did not start: %s" % self.lines())
        self.hwnd = int(line[0].split()[1])

    def lines(self):
        return read_lines(self.proc.out_path)

    def last(self, word, since=0):
        """The words after the last report from line `since` on that starts with word, or None."""
        found = [l.split()[1:] for l in self.lines()[since:] if l.split()[:1] == [word]]
        return found[-1] if found else None

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def layout(self):
        """The settings dialog's controls as {id: (class, left, top, right, bottom, text width)} and
        its client (width, height, dpi)."""
        before = len(self.lines())
        self.send("layout")
        if not wait_until(lambda: "end" in self.lines()[before:], 10):
            raise AssertionError("no layout report")
        controls, client = {}, None
        for l in self.lines()[before:]:
            w = l.split()
            if w[0] == "ctl":
                controls[int(w[1])] = (w[2],) + tuple(int(v) for v in w[3:8])
            elif w[0] == "client":
                client = tuple(int(v) for v in w[1:4])
        return controls, client

    def text(self, title):
        """The text box of the saver's dialog titled title: (fixed-width font, its lines)."""
        before = len(self.lines())
        self.send("text " + title)
        if not wait_until(lambda: "end" in self.lines()[before:], 10):
            raise AssertionError("no text report")
        fixed, lines = None, []
        for l in self.lines()[before:]:
            if l.startswith("font "):
                fixed = l.split()[1] == "1"
            elif l.startswith("| "):
                lines.append(l[2:])
            elif l == "end":
                break
        return fixed, lines

    def close(self):
        if self.proc.poll() is None:
            self.send("destroy")
        return exit_code(self.proc, 10)


def exit_code(proc, seconds):
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


def read_lines(path):
    with open(path) as f:
        return f.read().splitlines()


def trace_lines(name):
    try:
        with open(unix(name)) as f:
            return f.read().count("\n")
    except OSError:
        return 0


def trace_steps(name):
    """The trace's steps so far; a line still being written is left out."""
    steps = []
    try:
        with open(unix(name)) as f:
            for line in f:
                try:
                    steps.append(json.loads(line))
                except ValueError:
                    break
    except OSError:
        pass
    return steps


def visible_windows(name=TITLE):
    out = run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], check=False).stdout
    return [int(w) for w in out.split()]


def geometry(window):
    info = run(["xwininfo", "-id", str(window)]).stdout
    get = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
    return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")


def screenshot(name):
    """The whole screen as (width, height, RGB bytes); kept as PNG when VELMORA_WINE_SHOTS is set."""
    png = os.path.join(World.tmp, name + ".png")
    run(["import", "-window", "root", png])
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        shutil.copy(png, SHOTS)
    rgb = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True,
                         timeout=30).stdout
    return WIDTH, HEIGHT, rgb


def picture_match(shot, origin, path, reach, *convert):
    """(mean colour difference, dx, dy) of the picture file (after convert's options) at its best
    offset from origin, within reach pixels, on the screenshot; sampled every 6 pixels."""
    w, h = map(int, subprocess.run(["convert", path, *convert, "-format", "%w %h", "info:"], capture_output=True,
                                   check=True, text=True, timeout=30).stdout.split())
    ref = subprocess.run(["convert", path, *convert, "-depth", "8", "rgb:-"], capture_output=True, check=True,
                         timeout=30).stdout
    width, _, rgb = shot
    best = None
    for dy in range(reach):
        for dx in range(reach):
            total = n = 0
            for y in range(0, h, 6):
                for x in range(0, w, 6):
                    a = (y * w + x) * 3
                    b = ((origin[1] + dy + y) * width + origin[0] + dx + x) * 3
                    total += abs(ref[a] - rgb[b]) + abs(ref[a + 1] - rgb[b + 1]) + abs(ref[a + 2] - rgb[b + 2])
                    n += 3
            if best is None or total / n < best[0]:
                best = (total / n, dx, dy)
    return best


def bright_fraction(rgb, box, threshold=50):
    x0, y0, x1, y1 = box
    hits = 0
    for y in range(y0, y1):
        row = rgb[(y * WIDTH + x0) * 3:(y * WIDTH + x1) * 3]
        hits += sum(1 for i in range(0, len(row), 3) if row[i] + row[i + 1] + row[i + 2] > 3 * threshold)
    return hits / ((x1 - x0) * (y1 - y0))


def key(*keys):
    run(["xdotool", "key"] + list(keys))


def ini_text():
    with open(unix("Zuruzod.ini"), "rb") as f:
        return f.read().decode("latin-1").replace("\r\n", "\n")


def reg(*args):
    return run(["wine", "reg"] + list(args), timeout=60, check=False)


class Saver(unittest.TestCase):
    def tearDown(self):
        for p in World.procs:
            if p.poll() is None:
                p.kill()
                p.wait(10)
            if p.stdin:
                p.stdin.close()


class PlatformLayer(Saver):
    def test_checks_under_wine_pass(self):
        # A user whose profile folder the ANSI code page cannot spell.
        folders = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
        original = re.search(r"AppData\s+REG_EXPAND_SZ\s+(.*)", reg("query", folders, "/v", "AppData").stdout)
        appdata = "C:\\users\\Пользователь Ελληνικά 日本語\\AppData\\Roaming"
        user = os.path.join(World.env["WINEPREFIX"], "drive_c", *appdata[3:].split("\\")[:2])
        os.makedirs(os.path.join(user, "AppData", "Roaming"), exist_ok=True)
        self.addCleanup(shutil.rmtree, user, ignore_errors=True)
        reg("add", folders, "/v", "AppData", "/t", "REG_EXPAND_SZ", "/d", appdata, "/f")
        if original:
            self.addCleanup(reg, "add", folders, "/v", "AppData", "/t", "REG_EXPAND_SZ", "/d",
                            original.group(1).strip(), "/f")
        out = run(["wine", win("velmora_win32_checks.exe"), r"C:\checks", "Z:" + ASSETS.replace("/", "\\"),
                   r"C:\checks-out"], timeout=120, check=False, env=dict(World.env, VELMORA_EXPECT_APPDATA=appdata))
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertIn("checks: 0 failed", out.stdout)

    def test_pictures_decode_like_libjpeg(self):
        out_dir = os.path.join(World.env["WINEPREFIX"], "drive_c", "checks-out")
        if not os.path.exists(os.path.join(out_dir, "Day.ppm")):
            self.test_checks_under_wine_pass()
        cases = [("Day", "maps/day.jpg"), ("Night", "maps/night.jpg"), ("dialog", "pictures/dialog.jpg"),
                 ("dialog_2x", "pictures/dialog_2x.jpg"),
                 ("PreviewPic", "pictures/preview.jpg"), ("wonder_PyramidsGiza", "pictures/sites/PyramidsGiza.jpg"),
                 ("ico_Stonehenge", "pictures/icons/Stonehenge.jpg")]
        for name, src in cases:
            with self.subTest(picture=name):
                with open(os.path.join(out_dir, name + ".ppm"), "rb") as f:
                    magic, size, depth, wic = f.read().split(b"\n", 3)
                w, h = map(int, size.split())
                ref = subprocess.run(["convert", os.path.join(ASSETS, src), "-depth", "8", "rgb:-"],
                                     capture_output=True, check=True, timeout=60).stdout
                self.assertEqual(len(wic), w * h * 3)
                self.assertEqual(len(ref), len(wic))
                diffs = [abs(a - b) for a, b in zip(wic, ref)]
                self.assertLessEqual(sum(diffs) / len(diffs), 1.5)
                self.assertLessEqual(max(diffs), 24)


class RunMode(Saver):
    def test_full_screen_show_second_instance_and_key(self):
        t0 = time.monotonic()
        # The camera's start, and so the stars in the corners, turn with the hour: one hour, always.
        first = saver("/s", "--trace", win("run.jsonl"), clock="2027-01-01 18:40:00")
        self.assertTrue(wait_until(lambda: trace_lines("run.jsonl") >= 1, 60), "no frame step")
        World.timings["start to first frame step"] = time.monotonic() - t0
        # The second step is written after the first frame has been drawn and shown.
        self.assertTrue(wait_until(lambda: trace_lines("run.jsonl") >= 2, 30), "no second frame step")
        World.timings["start to first frame shown"] = time.monotonic() - t0

        wins = wait_until(visible_windows, 10)
        self.assertEqual(len(wins), 1)
        self.assertEqual(geometry(wins[0]), (0, 0, WIDTH, HEIGHT), "borderless over the whole screen")
        # Let the textures arrive and the first HUD refresh pass: judged only once they have (an
        # unchecked wait let a loaded machine judge an earlier frame).
        self.assertTrue(wait_until(lambda: trace_lines("run.jsonl") >= 15, 60), "fewer than 15 frame steps")
        _, _, rgb = screenshot("run-mode")
        # North America sits in this box at start-up whatever the hour: lit land by day, city
        # lights by night; the corners show the stars, sparse points on black.
        globe = bright_fraction(rgb, (560, 120, 800, 260))
        self.assertGreater(globe, 0.05, "globe present")
        for box in ((0, 0, 240, 160), (1040, 0, 1280, 160), (0, 200, 240, 360)):
            stars = bright_fraction(rgb, box)
            self.assertGreater(stars, 0.0005, "stars in %s" % (box,))
            self.assertLess(stars, 0.03, "only points of light in %s" % (box,))

        steps = [json.loads(l) for l in read_lines(unix("run.jsonl"))]
        World.timings["frame steps per second"] = (len(steps) - 1) / (steps[-1]["newTime"] - steps[0]["newTime"])

        t1 = time.monotonic()
        second = saver("/s")
        self.assertEqual(exit_code(second, 20), 0, "a second run-mode instance ends at once")
        World.timings["second instance start to end"] = time.monotonic() - t1
        self.assertIsNone(first.poll(), "the first instance is left running")
        self.assertEqual(visible_windows(), wins)
        steps = trace_lines("run.jsonl")
        self.assertTrue(wait_until(lambda: trace_lines("run.jsonl") > steps, 15), "the first one still draws")

        key("a")
        self.assertEqual(exit_code(first, 10), 0, "a character key ends the saver")

    def test_another_program_taking_the_focus_ends_it(self):
        # Typing would go to that program behind the top-most saver: the saver ends instead.
        p = saver("/s", "--trace", win("focus.jsonl"))
        self.assertTrue(wait_until(lambda: trace_lines("focus.jsonl") >= 5, 60), "no frames")
        time.sleep(1.0)
        self.assertIsNone(p.poll(), "it runs on while it has the focus")
        other = subprocess.Popen(["wine", "notepad"], env=World.env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        World.procs.append(other)
        t0 = time.monotonic()
        self.assertEqual(exit_code(p, 5), 0, "ended within 5 s of losing the focus")
        World.timings["focus lost to end"] = time.monotonic() - t0
        other.kill()
        other.wait(10)

    def test_two_monitors_each_show_a_globe_of_their_own(self):
        # Wine's X11 driver takes its monitors from RandR's outputs, and Xvfb has one; with
        # XRandR off it reads Xinerama, which the server builds from the RandR monitors set here.
        half = WIDTH // 2
        run(["xrandr", "--setmonitor", "left", "%d/169x%d/190+0+0" % (half, HEIGHT), "screen"])
        self.addCleanup(restart_wine)
        self.addCleanup(run, ["xrandr", "--delmonitor", "left"], check=False)
        run(["xrandr", "--setmonitor", "right", "%d/169x%d/190+%d+0" % (half, HEIGHT, half), "none"])
        self.addCleanup(run, ["xrandr", "--delmonitor", "right"], check=False)
        self.addCleanup(reg, "delete", r"HKCU\Software\Wine\X11 Driver", "/v", "UseXRandR", "/f")
        reg("add", r"HKCU\Software\Wine\X11 Driver", "/v", "UseXRandR", "/d", "N", "/f")
        restart_wine()
        # The globes are found by their lit pixels, so the show starts at an hour when the
        # tour's first site (North America) lies in daylight, whatever the hour of the run.
        p = saver("/s", "--trace", win("monitors.jsonl"), clock="2027-01-01 18:40:00")
        self.assertTrue(wait_until(lambda: trace_lines("monitors.jsonl") >= 15, 60), "no frames")
        _, _, rgb = screenshot("two-monitors")
        key("a")
        self.assertEqual(exit_code(p, 10), 0)
        # The globe's columns: lit in most rows of the middle third (stars are single points).
        rows = range(HEIGHT // 3, 2 * HEIGHT // 3)
        lit = [sum(1 for y in rows if max(rgb[(y * WIDTH + x) * 3:(y * WIDTH + x) * 3 + 3]) > 8) / len(rows)
               for x in range(WIDTH)]
        for name, x0 in (("left", 0), ("right", half)):
            globe = [x for x in range(x0, x0 + half) if lit[x] > 0.5]
            self.assertGreater(len(globe), half // 4, "a globe on the %s monitor" % name)
            centre = (globe[0] + globe[-1]) / 2
            self.assertLess(abs(centre - (x0 + half / 2)), half * 0.05, "centred on the %s monitor" % name)
            self.assertTrue(globe[0] > x0 and globe[-1] < x0 + half - 1, "inside the %s monitor" % name)

    def test_first_visit_at_192_dpi_shows_the_2x_site_picture(self):
        # A 2x site picture is decoded (by WIC) when a dense view first shows it, in the first
        # frame of the visit's presenting phase; from then on the panel holds that picture, not
        # a grey box (nothing decoded) nor the 1x one enlarged (a failed 2x decode).
        reg("add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", "192", "/f")
        self.addCleanup(reg, "delete", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/f")
        p = saver("/s", "--trace", win("dense.jsonl"))
        presenting = lambda: [s for s in trace_steps("dense.jsonl") if s["ShowPhase"] == 4]
        # Each step is written before its frame is drawn: two more steps and the first
        # presenting frame has been shown.
        self.assertTrue(wait_until(lambda: len(presenting()) >= 3, 90), "no site visit")
        shot = screenshot("first-visit-192-dpi")
        after = presenting()[-1]
        key("a")
        self.assertEqual(exit_code(p, 10), 0)
        first = presenting()[0]
        self.assertTrue(all(s["CurrentWonder"] == first["CurrentWonder"] for s in presenting()), "one visit")
        self.assertLess(after["SiteTime"], after["ShowSeconds"] - 1, "shot taken while the picture is shown")
        with open(os.path.join(os.path.dirname(ASSETS), "src", "scene", "sites.txt")) as f:
            sites = [l.split("|")[0].strip() for l in f if l.strip() and not l.startswith("#")]
        site = os.path.join(ASSETS, "pictures", "sites", sites[first["CurrentWonder"]])
        # The picture covers HUD pixels 30..286 x 100..356, twice as many screen pixels; its
        # upper rows, clear of the banner and title drawn with it, are compared at the
        # picture's alpha, whichever of the materials' alphas it has.
        upper = ("-crop", "512x300+0+0", "+repage")
        match = lambda path, *opts: min(picture_match(shot, (60, 200), path, 3, *opts, *upper, "-evaluate",
                                                      "multiply", str(alpha))
                                        for alpha in (0.75, 0.8, 0.85, 0.9))
        sharp = match(site + "_2x.jpg")
        enlarged = match(site + ".jpg", "-filter", "triangle", "-resize", "200%")
        self.assertLess(sharp[0], 3, sharp)
        self.assertGreater(enlarged[0], sharp[0] + 1, (enlarged, sharp))

    def test_one_pixel_move_ends_at_next_poll_without_password_component(self):
        # The settings ask for the password, but Wine has no "password.cpl": the saver must close.
        reg("add", r"HKCU\Control Panel\Desktop", "/v", "ScreenSaveUsePassword", "/t", "REG_DWORD", "/d", "1", "/f")
        self.addCleanup(reg, "delete", r"HKCU\Control Panel\Desktop", "/v", "ScreenSaveUsePassword", "/f")
        p = saver("/s", "--trace", win("poll.jsonl"), debug="-all,warn+module")
        self.assertTrue(wait_until(lambda: trace_lines("poll.jsonl") >= 2, 60), "no frames")
        time.sleep(1.2)  # two polls without movement
        self.assertIsNone(p.poll(), "a still cursor does not end the saver")
        key("shift")  # no character
        time.sleep(1.0)
        self.assertIsNone(p.poll(), "Shift alone does not end the saver")

        run(["xdotool", "mousemove_relative", "1", "0"])
        t0 = time.monotonic()
        self.assertEqual(exit_code(p, 10), 0, "a one-pixel move ends the saver")
        World.timings["one-pixel move to end"] = time.monotonic() - t0
        self.assertLess(time.monotonic() - t0, 3.0, "ended at the next 500 ms poll")
        with open(p.err_path) as f:
            log = f.read()
        # Looked for only in the system folder, never by a bare name.
        self.assertRegex(log, r'Failed to load module L"C:\\\\windows\\\\system32\\\\password\.cpl"')


class Arguments(Saver):
    def test_unknown_arguments_follow_the_mode_rule(self):
        # Options of other platforms are no options here: "--record x" runs, as "/x 1" would.
        for args in (("--bogus",), ("--record", "out")):
            with self.subTest(args=args):
                trace = "args-%d.jsonl" % len(args)
                p = saver(*args, "--trace", win(trace))
                self.assertTrue(wait_until(lambda: trace_lines(trace) >= 2, 60), "run mode draws frames")
                wins = wait_until(visible_windows, 10)
                self.assertEqual([geometry(w) for w in wins], [(0, 0, WIDTH, HEIGHT)], "full screen, no error box")
                key("a")
                self.assertEqual(exit_code(p, 10), 0)


    def test_usage_lines_up_in_a_fixed_width_font(self):
        host = HostWindow()
        self.addCleanup(host.close)
        for args, code in ((("--help",), 0), (("--camera-speed", "fast"), 2)):
            with self.subTest(args=args):
                p = saver(*args)
                self.assertTrue(wait_until(visible_windows, 30), "the usage is shown")
                if code:
                    screenshot("usage-after-error")
                fixed, lines = host.text(TITLE)
                self.assertTrue(fixed, "a fixed-width font, in which the columns of spaces line up")
                usage = [l for l in lines if l.startswith("Usage: Velmora3D.scr")]
                self.assertEqual(len(usage), 1, lines)
                described = [l for l in lines if re.match(r"  (/s|/p HWND|--fps) +\S", l)]
                self.assertEqual(len(described), 3, lines)
                self.assertEqual(len({re.match(r"  \S+( \S+)? +", l).end() for l in described}), 1,
                                 "one column for the descriptions")
                if code:
                    self.assertIn("fast", lines[0], "the error comes first")
                key("Return")
                self.assertEqual(exit_code(p, 10), code)


class PreviewMode(Saver):
    def test_embeds_in_the_host_window_and_ends_with_it(self):
        host = start(("velmora_win32_host_window.exe", "320", "240"), stdin=subprocess.PIPE)
        read = lambda: read_lines(host.out_path)
        self.assertTrue(wait_until(lambda: any(l.startswith("hwnd ") for l in read()), 30), "helper did not start")
        hwnd = next(l for l in read() if l.startswith("hwnd ")).split()[1]

        p = saver("/p", hwnd, "--trace", win("preview.jsonl"))
        child = wait_until(lambda: [l for l in read() if l.startswith("child ") and l.split()[-1] == "1"], 30)
        self.assertTrue(child, "no shown child window in the host: %s" % read())
        # The host's outer size at (0, 0) of its client area, and shown.
        self.assertEqual(child[0].split()[1:], ["Velmora3DWindow", "0", "0", "320", "240", "1"])
        self.assertTrue(wait_until(lambda: trace_lines("preview.jsonl") >= 3, 30), "preview frames run")
        self.assertEqual(visible_windows(), [], "no window of its own on the screen")

        host.stdin.write("destroy\n")
        host.stdin.flush()
        t0 = time.monotonic()
        self.assertEqual(exit_code(p, 10), 0, "the preview ends with its host window")
        World.timings["preview host destroyed to end"] = time.monotonic() - t0
        self.assertEqual(exit_code(host, 10), 0)
        self.assertIn("destroyed", read())

    def test_handle_that_names_no_window_ends_quietly(self):
        for handle in ("0", "987654", "abc"):
            with self.subTest(handle=handle):
                p = saver("/p", handle)
                self.assertEqual(exit_code(p, 20), 0)


class ChangePassword(Saver):
    def test_calls_the_system_entry_and_ends(self):
        host = start(("velmora_win32_host_window.exe",), stdin=subprocess.PIPE)
        read = lambda: read_lines(host.out_path)
        self.assertTrue(wait_until(lambda: any(l.startswith("hwnd ") for l in read()), 30))
        hwnd = int(next(l for l in read() if l.startswith("hwnd ")).split()[1])
        # Wine's "mpr.dll" logs the call it stubs; 1234 names no window, so no parent is passed.
        for arg, parent in ((str(hwnd), hwnd), ("1234", 0)):
            with self.subTest(parent=arg):
                p = saver("/a", arg, debug="-all,fixme+mpr,trace+loaddll")
                self.assertEqual(exit_code(p, 20), 0)
                with open(p.err_path) as f:
                    log = f.read()
                self.assertRegex(log, r'(?i)PwdChangePasswordA "SCRSAVE" 0*%x 0 0*\b' % parent)
                self.assertIn(r'L"C:\\windows\\system32\\mpr.dll"', log)
        self.assertEqual(visible_windows(), [], "nothing of the saver's own is shown")
        host.stdin.close()
        self.assertEqual(exit_code(host, 10), 0)


class ConfigureMode(Saver):
    def setUp(self):
        reg("delete", r"HKLM\SOFTWARE\velmora", "/f")
        reg("delete", r"HKCU\SOFTWARE\velmora", "/f")
        path = unix("Zuruzod.ini")
        if os.path.exists(path):
            os.chmod(path, 0o644)
            os.remove(path)

    def open_dialog(self, *args):
        p = saver(*(args or ("/c",)))
        wins = wait_until(visible_windows, 30)
        self.assertEqual(len(wins or []), 1, "the settings dialog is shown")
        # The keyboard goes to the dialog: wait until it has the input focus.
        wait_until(lambda: run(["xdotool", "getwindowfocus"], check=False).stdout.strip() == str(wins[0]), 5)
        return p, wins[0]

    def test_dialog_size_cancel_and_stored_path(self):
        for args in (("/c",), (), ("/c:1234",), ("-C",)):
            with self.subTest(args=args):
                p, dialog = self.open_dialog(*args)
                if not args:
                    x, y, w, h = geometry(dialog)
                    # 415 x 365 of client area inside a thin frame and a caption bar.
                    self.assertTrue(415 < w <= 431 and 365 < h <= 404, (w, h))
                    screenshot("dialog")
                key("Escape")
                self.assertEqual(exit_code(p, 10), 0, "Esc cancels and ends the program")
                self.assertFalse(os.path.exists(unix("Zuruzod.ini")), "Cancel writes nothing")
        for root in ("HKLM", "HKCU"):
            self.assertNotEqual(reg("query", root + r"\SOFTWARE\velmora").returncode, 0, "Cancel stores no path")

    def test_credits_button_shows_the_notices(self):
        host = HostWindow()
        self.addCleanup(host.close)
        p, dialog = self.open_dialog()
        key("alt+c")
        credits = wait_until(lambda: visible_windows("Credits"), 10)
        self.assertTrue(credits, "the Credits button opens the credits")
        screenshot("dialog-credits")
        fixed, lines = host.text("Credits")
        self.assertTrue(fixed, "the licence texts keep their layout")
        text = "\n".join(lines)
        for notice in ("MIT License", "Copyright (c) 2015, Olaf Frohn", "License: BSD-3-Clause",
                       "2. Redistributions in binary form must reproduce", "License: OFL-1.1",
                       "SIL OPEN FONT LICENSE Version 1.1"):
            self.assertIn(notice, text)
        key("Return")
        self.assertTrue(wait_until(lambda: visible_windows("Credits") == [], 10), "OK closes the credits")
        self.assertEqual(visible_windows(), [dialog], "the settings stay open")
        key("Escape")
        self.assertEqual(exit_code(p, 10), 0)

    def test_save_writes_the_choices(self):
        p, _ = self.open_dialog()
        # Focus starts on Save; Tab order: Cancel, Show FPS, seconds, speed, monitors.
        key("Tab", "Tab", "space", "Tab", "Down", "Tab", "Down", "Down", "shift+Tab", "shift+Tab", "shift+Tab",
            "shift+Tab", "space")
        self.assertEqual(exit_code(p, 10), 0)
        self.assertEqual(ini_text(), "[Misc]\nShowFPS=1\n[Main]\nShowSeconds=20\nCameraSpeed=3\nMonitors=0\nMaxFps=0\nNoFlash=0\nClockFormat=0\nBurnInCare=0\n"
                                     "Sky=0\n")

    def test_save_writes_the_hud_and_pacing_choices(self):
        p, _ = self.open_dialog()
        # After the monitors list: frame cap, clock format, sky, No Flashes, Burn-in Care; then
        # past Credits round to Save.
        key(*["Tab"] * 6, "Down", "Tab", "Down", "Down", "Tab", "Down", "Tab", "space", "Tab", "space")
        screenshot("dialog-hud-choices")
        key("Tab", "Tab", "space")
        self.assertEqual(exit_code(p, 10), 0)
        self.assertEqual(ini_text(), "[Misc]\nShowFPS=0\n[Main]\nShowSeconds=10\nCameraSpeed=1\nMonitors=0\n"
                                     "MaxFps=60\nNoFlash=1\nClockFormat=2\nBurnInCare=1\nSky=1\n")

    def test_existing_file_opens_as_matched_and_saves_back(self):
        with open(unix("Zuruzod.ini"), "w", newline="\r\n") as f:
            f.write("[Other]\nKeep=yes\n[Main]\nShowSeconds=020\nCameraSpeed=02\nMonitors=2\nMaxFps=30\nClockFormat=7\n"
                    "[Misc]\nShowFPS=2\n")
        p, _ = self.open_dialog()
        key("space")  # Save, unchanged
        self.assertEqual(exit_code(p, 10), 0)
        # "020" matches no item as text, so "10"; "02" is read as the number 2, so "2x"; 2 ticks the
        # box; clock format 7 is no item, so the locale's.
        self.assertEqual(ini_text(),
                         "[Other]\nKeep=yes\n[Main]\nShowSeconds=10\nCameraSpeed=2\nMonitors=2\nMaxFps=30\nClockFormat=0\n"
                         "NoFlash=0\nBurnInCare=0\nSky=0\n[Misc]\nShowFPS=1\n")

    def test_paths_outside_the_ansi_code_page(self):
        # A program folder and a user folder named in Cyrillic, Greek and Japanese: the path is
        # found, stored in the registry, written and read back whole.
        name = "Пользователь Ελληνικά 日本語"
        cases = [("program folder", "C:\\%s\\" % name, None),
                 ("user folder from the registry", "C:\\velmora\\",
                  "C:\\users\\%s\\AppData\\Roaming\\velmora\\Zuruzod.ini" % name)]
        drive_c = os.path.join(World.env["WINEPREFIX"], "drive_c")
        for label, folder, stored in cases:
            with self.subTest(label):
                self.setUp()
                unix_folder = os.path.join(drive_c, *folder[3:].strip("\\").split("\\"))
                os.makedirs(unix_folder, exist_ok=True)
                shutil.copy(SCR, unix_folder)
                if stored:
                    reg("add", r"HKCU\SOFTWARE\velmora\Zuruzod", "/v", "INIFile", "/d", stored, "/f")
                ini = os.path.join(drive_c, *(stored or folder + "Zuruzod.ini")[3:].split("\\"))
                # The user's folder exists, as a stored path's folder does; a vanished one gives way.
                os.makedirs(os.path.dirname(ini), exist_ok=True)

                def configure(*keys):
                    p = subprocess.Popen(["wine", folder + "Velmora3D.scr", "/c"], env=World.env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
                    World.procs.append(p)
                    wins = wait_until(visible_windows, 30)
                    self.assertEqual(len(wins or []), 1, "the settings dialog is shown")
                    wait_until(lambda: run(["xdotool", "getwindowfocus"], check=False).stdout.strip() ==
                               str(wins[0]), 5)
                    key(*keys)
                    self.assertEqual(exit_code(p, 10), 0)

                # Show FPS ticked and "30", then Save; opened again, Save keeps what it shows.
                configure("Tab", "Tab", "space", "Tab", "Down", "Down", "shift+Tab", "shift+Tab", "shift+Tab",
                          "space")
                want = ("[Misc]\nShowFPS=1\n[Main]\nShowSeconds=30\nCameraSpeed=1\nMonitors=0\nMaxFps=0\nNoFlash=0\nClockFormat=0\n"
                        "BurnInCare=0\nSky=0\n")
                with open(ini, "rb") as f:
                    self.assertEqual(f.read().decode("ascii").replace("\r\n", "\n"), want, "written in place")
                os.remove(ini)
                with open(ini, "w", newline="\r\n") as f:
                    f.write(want.replace("30", "20"))
                configure("space")
                with open(ini, "rb") as f:
                    self.assertEqual(f.read().decode("ascii").replace("\r\n", "\n"), want.replace("30", "20"),
                                     "the stored path leads back to the file")
                self.assertFalse(os.path.exists(unix("Zuruzod.ini")), "nothing written elsewhere")
                shutil.rmtree(unix_folder if not stored else os.path.dirname(ini))

    def test_owner_window_from_the_command_line(self):
        # As the display settings open it: modal to their window, centred on it.
        host = HostWindow(800, 500, 100, 80)
        self.addCleanup(host.close)
        shown = lambda since: (host.last("owned", since) or ["0"])[0] != "0" and host.last("owned", since)
        for args in (("/c:%d" % host.hwnd,), ("/c", str(host.hwnd))):
            with self.subTest(args=args):
                since = len(host.lines())
                p = saver(*args)
                owned = wait_until(lambda: shown(since), 30)
                self.assertTrue(owned, "the dialog is owned by the host window: %s" % host.lines())
                _, x, y, w, h = map(int, owned)
                self.assertLessEqual(abs(x + w / 2 - 500), 2, "centred across the owner")
                self.assertLessEqual(abs(y + h / 2 - 330), 2, "centred along the owner")
                self.assertTrue(wait_until(lambda: host.last("enabled", since) == ["0"], 5), "the owner is disabled")
                if len(args) == 1:
                    screenshot("dialog-owned")
                dialog = wait_until(visible_windows, 10)
                self.assertEqual(len(dialog or []), 1)
                run(["xdotool", "windowfocus", "--sync", str(dialog[0])], check=False)
                key("Escape")
                self.assertEqual(exit_code(p, 10), 0)
                self.assertTrue(wait_until(lambda: host.last("enabled", since) == ["1"] and
                                           host.last("owned", since) == ["0"], 5), "enabled again")
        # The settings page goes away while the dialog is open: the dialog goes with it.
        since = len(host.lines())
        p = saver("/c:%d" % host.hwnd)
        self.assertTrue(wait_until(lambda: shown(since), 30))
        self.assertEqual(host.close(), 0)
        self.assertEqual(exit_code(p, 10), 0, "the saver ends with its owner")
        self.assertEqual(visible_windows(), [])

    def test_layout_at_96_144_and_192_dpi(self):
        self.addCleanup(reg, "delete", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/f")
        inside = {cid: 105 for cid in (106, 107, 108, 109, 110, 113, 114, 116, 117, 118, 119, 120, 121, 122, 123)}
        inside.update({102: 101, 103: 101, 112: 111})
        for dpi in (96, 144, 192):
            with self.subTest(dpi=dpi):
                reg("add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
                # A process takes the DPI when it starts: the helper that measures, too.
                host = HostWindow()
                p, dialog = self.open_dialog()
                shot = screenshot("dialog-%d-dpi" % dpi)
                controls, (width, height, seen) = host.layout()
                self.assertEqual(seen, dpi)
                scale = lambda v: (v * dpi + 48) // 96  # MulDiv rounds
                self.assertEqual((width, height), (scale(415), scale(365)), "client area")
                self.assertEqual(len(controls), 24)
                for cid, (cls, l, t, r, b, text) in controls.items():
                    self.assertTrue(0 <= l < r <= width and 0 <= t < b <= height, "control %d on the dialog" % cid)
                    if cls == "Static" and text:
                        self.assertLessEqual(text, r - l, "text of %d fits" % cid)
                    if cls == "Button" and cid in (104, 2, 115):
                        self.assertLessEqual(text + scale(8), r - l, "caption of button %d fits" % cid)
                    if cid in (108, 120, 121):
                        self.assertLessEqual(text + scale(18), r - l, "check box %d caption fits" % cid)
                    if cid == 112:
                        self.assertEqual((r - l, b - t), (scale(120), scale(184)), "picture at the DPI")
                        if dpi == 192:
                            # The 2x picture as it is, not the 1x one enlarged.
                            # The client area sits inside the window's frame: equal borders, the
                            # caption on top.
                            x0, y0, w0, h0 = geometry(dialog)
                            border = (w0 - width) // 2
                            origin = (x0 + border + l - 4, y0 + h0 - height - border + t - 4)
                            pictures = os.path.join(ASSETS, "pictures")
                            sharp = picture_match(shot, origin, os.path.join(pictures, "dialog_2x.jpg"), 9)
                            enlarged = picture_match(shot, origin, os.path.join(pictures, "dialog.jpg"), 9,
                                                     "-filter", "triangle", "-resize", "200%")
                            self.assertLess(sharp[0], 6, sharp)
                            self.assertGreater(enlarged[0], sharp[0] + 1, (enlarged, sharp))
                    if cid in inside:
                        _, pl, pt, pr, pb, _ = controls[inside[cid]]
                        self.assertTrue(pl < l and r < pr and pt < t and b < pb, "%d inside %d" % (cid, inside[cid]))
                for a in controls:
                    for c in controls:
                        if a < c and inside.get(a) != c and inside.get(c) != a:
                            _, al, at, ar, ab, _ = controls[a]
                            _, cl, ct, cr, cb, _ = controls[c]
                            self.assertFalse(al < cr and cl < ar and at < cb and ct < ab, "%d overlaps %d" % (a, c))
                key("Escape")
                self.assertEqual(exit_code(p, 10), 0)
                self.assertEqual(host.close(), 0)

    def test_write_failure_reports_and_keeps_everything(self):
        original = "[Main]\r\nShowSeconds=30\r\n"
        with open(unix("Zuruzod.ini"), "w", newline="") as f:
            f.write(original)
        os.chmod(unix("Zuruzod.ini"), 0o444)
        p, dialog = self.open_dialog()
        key("space")  # Save
        boxes = wait_until(lambda: [w for w in visible_windows() if w != dialog], 10)
        self.assertEqual(len(boxes or []), 1, "an error box is shown")
        screenshot("dialog-write-error")
        key("Return")  # dismisses the box
        self.assertTrue(wait_until(lambda: visible_windows() == [dialog], 10), "the dialog stays open")
        self.assertIsNone(p.poll())
        with open(unix("Zuruzod.ini"), newline="") as f:
            self.assertEqual(f.read(), original, "nothing written half-way")
        self.assertEqual([n for n in os.listdir(World.folder) if n.lower().endswith(".tmp")], [])
        key("Escape")
        self.assertEqual(exit_code(p, 10), 0)


    def configure_at(self, program, *keys, notice=False):
        """Runs program /c, presses the keys, answers the notice box when one is expected."""
        p = subprocess.Popen(["wine", program, "/c"], env=World.env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        World.procs.append(p)
        wins = wait_until(visible_windows, 30)
        self.assertEqual(len(wins or []), 1, "the settings dialog of %s" % program)
        wait_until(lambda: run(["xdotool", "getwindowfocus"], check=False).stdout.strip() == str(wins[0]), 5)
        key(*keys)
        if notice:
            boxes = wait_until(lambda: [w for w in visible_windows() if w != wins[0]], 10)
            self.assertEqual(len(boxes or []), 1, "Save says where it saved")
            screenshot("dialog-saved-elsewhere")
            key("Return")
        self.assertEqual(exit_code(p, 10), 0)

    def stored(self, root):
        m = re.search(r"INIFile\s+REG_SZ\s+(.*)", reg("query", root + r"\SOFTWARE\velmora\Zuruzod", "/v", "INIFile").stdout)
        return m.group(1).strip() if m else None

    def test_system_folder_saver_stores_nothing_machine_wide(self):
        # Wine, like an elevated run, may write the system folder; it is still no user's to save in.
        drive_c = os.path.join(World.env["WINEPREFIX"], "drive_c")
        system32 = os.path.join(drive_c, "windows", "system32")
        shutil.copy(SCR, system32)
        self.addCleanup(os.remove, os.path.join(system32, "Velmora3D.scr"))
        program = r"C:\windows\system32\Velmora3D.scr"
        self.configure_at(program, "Escape")
        for root in ("HKLM", "HKCU"):
            self.assertNotEqual(reg("query", root + r"\SOFTWARE\velmora").returncode, 0, "Cancel stores nothing")
        self.configure_at(program, "space")
        self.assertIsNone(self.stored("HKLM"), "no system32 path machine-wide")
        own = self.stored("HKCU")
        self.assertRegex(own or "", r"(?i)^C:\\users\\[^\\]+\\AppData\\Roaming\\velmora\\Zuruzod\.ini$")
        own_file = os.path.join(drive_c, *own[3:].split("\\"))
        self.addCleanup(shutil.rmtree, os.path.dirname(own_file), ignore_errors=True)
        self.assertTrue(os.path.exists(own_file))
        self.assertFalse(os.path.exists(os.path.join(system32, "Zuruzod.ini")))

        # What an older version stored machine-wide is passed over, kept, and the user is told.
        os.remove(own_file)
        reg("delete", r"HKCU\SOFTWARE\velmora", "/f")
        pinned = r"C:\windows\system32\Zuruzod.ini"
        reg("add", r"HKLM\SOFTWARE\velmora\Zuruzod", "/v", "INIFile", "/d", pinned, "/f")
        self.configure_at(program, "space", notice=True)
        self.assertEqual(self.stored("HKLM"), pinned, "the machine-wide value is not rewritten")
        self.assertEqual(self.stored("HKCU"), own)
        self.assertTrue(os.path.exists(own_file))
        self.assertFalse(os.path.exists(os.path.join(system32, "Zuruzod.ini")))

    def test_a_vanished_folder_is_not_made_again(self):
        gone = r"C:\old copy of velmora\Zuruzod.ini"
        reg("add", r"HKCU\SOFTWARE\velmora\Zuruzod", "/v", "INIFile", "/d", gone, "/f")
        self.configure_at(win("Velmora3D.scr"), "space", notice=True)
        drive_c = os.path.join(World.env["WINEPREFIX"], "drive_c")
        self.assertFalse(os.path.exists(os.path.join(drive_c, "old copy of velmora")), "the folder stays deleted")
        self.assertTrue(os.path.exists(unix("Zuruzod.ini")), "saved in the program's own folder")
        self.assertEqual(self.stored("HKCU"), win("Zuruzod.ini"))

    def test_300_character_program_and_settings_folders(self):
        drive_c = os.path.join(World.env["WINEPREFIX"], "drive_c")
        long_name = "a folder with a long name 0123456789\\"
        program_folder = "C:\\program " + long_name * 8
        settings_folder = "C:\\settings " + long_name * 8 + "and more\\"
        self.assertGreaterEqual(len(program_folder), 300)
        self.assertGreaterEqual(len(settings_folder), 310)

        def unix_path(path):
            return os.path.join(drive_c, *path[3:].strip("\\").split("\\"))

        def top(path):
            return os.path.join(drive_c, path[3:].split("\\")[0])

        os.makedirs(unix_path(program_folder))
        self.addCleanup(shutil.rmtree, top(program_folder), ignore_errors=True)
        shutil.copy(SCR, unix_path(program_folder))
        # A writable program folder outside the system's: its own settings file, found again.
        self.configure_at(program_folder + "Velmora3D.scr", "space")
        self.assertEqual(self.stored("HKLM"), program_folder + "Zuruzod.ini")
        self.assertTrue(os.path.exists(unix_path(program_folder + "Zuruzod.ini")))

        # A long settings folder named in the user's registry, from the short program folder.
        reg("delete", r"HKLM\SOFTWARE\velmora", "/f")
        os.makedirs(unix_path(settings_folder))
        self.addCleanup(shutil.rmtree, top(settings_folder), ignore_errors=True)
        reg("add", r"HKCU\SOFTWARE\velmora\Zuruzod", "/v", "INIFile", "/d", settings_folder + "Zuruzod.ini", "/f")
        self.configure_at(win("Velmora3D.scr"), "Tab", "Tab", "space", "shift+Tab", "shift+Tab", "space")
        with open(os.path.join(unix_path(settings_folder), "Zuruzod.ini"), "rb") as f:
            self.assertIn(b"ShowFPS=1", f.read())
        self.assertEqual(os.listdir(unix_path(settings_folder)), ["Zuruzod.ini"], "no temporary file left")
        self.assertFalse(os.path.exists(unix("Zuruzod.ini")), "nothing written elsewhere")


class Installer(Saver):
    UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora3D"
    UNINSTALL_KEY = "HKLM\\" + UNINSTALL
    USER_UNINSTALL_KEY = "HKCU\\" + UNINSTALL
    URL = "https://velmora.example/"

    def setUp(self):
        # The keys that the other tests' saver runs stored.
        reg("delete", r"HKLM\SOFTWARE\velmora", "/f")
        reg("delete", r"HKCU\SOFTWARE\velmora", "/f")

    def drive_c(self, *parts):
        return os.path.join(World.env["WINEPREFIX"], "drive_c", *parts)

    def values(self, key):
        out = reg("query", key)
        if out.returncode != 0:
            return None
        return {m.group(1): m.group(3).strip() for m in re.finditer(r"^\s+(\S+)\s+(REG_\w+)\s*(.*)$", out.stdout, re.M)}

    def ours(self):
        """Files and keys of the saver's where a program and its installer may leave them (the
        tests' own folders on C: aside)."""
        found = []
        for top in ("windows", "Program Files", "Program Files (x86)", "ProgramData", "users"):
            for root, dirs, files in os.walk(self.drive_c(top)):
                found += [os.path.join(root, n) for n in dirs + files if re.search(r"velmora|zuruzod", n, re.I)]
        for key in (self.UNINSTALL_KEY, self.USER_UNINSTALL_KEY, r"HKLM\SOFTWARE\velmora", r"HKCU\SOFTWARE\velmora"):
            if reg("query", key).returncode == 0:
                found.append(key)
        return found

    def user_folder(self, *parts):
        """C:\\users\\<user>\\... of the prefix's one user, as a Unix path."""
        users = [u for u in os.listdir(self.drive_c("users")) if u.lower() != "public"]
        return self.drive_c("users", users[0], *parts)

    def install(self, *args):
        t0 = time.monotonic()
        code = run(["wine", SETUP, "/S"] + list(args), timeout=120, check=False).returncode
        World.timings["silent install"] = time.monotonic() - t0
        return code

    def uninstall(self, entry, *args):
        """Runs the entry's QuietUninstallString: the program and its entry are gone when it returns."""
        quiet = entry["QuietUninstallString"]
        m = re.fullmatch(r'"([^"]+)" /S', quiet)
        self.assertTrue(m, quiet)
        self.assertEqual(m.group(1), entry["InstallLocation"] + "\\Uninstall.exe")
        t0 = time.monotonic()
        code = run(["wine", m.group(1), "/S"] + list(args), timeout=60, check=False).returncode
        World.timings["silent uninstall"] = time.monotonic() - t0
        self.assertEqual(code, 0, "uninstalled")

    def notices(self, path):
        with open(path, "rb") as f:
            text = f.read().decode("utf-8")
        for notice in ("MIT License", "License: BSD-3-Clause", "Copyright (c) 2015, Olaf Frohn",
                       "2. Redistributions in binary form must reproduce", "License: OFL-1.1",
                       "SIL OPEN FONT LICENSE Version 1.1"):
            self.assertIn(notice, text)

    def test_silent_install_entry_notices_and_uninstall(self):
        scr = self.drive_c("windows", "system32", "Velmora3D.scr")
        folder = self.drive_c("Program Files", "Velmora 3D")
        desktop = r"HKCU\Control Panel\Desktop"
        self.assertEqual(self.ours(), [], "nothing of ours before")
        for current, remove_settings in ((False, False), (True, True)):
            with self.subTest(current=current, remove_settings=remove_settings):
                self.assertEqual(self.install(*(["/CURRENT"] if current else [])), 0)
                with open(scr, "rb") as a, open(SCR, "rb") as b:
                    self.assertEqual(a.read(), b.read(), "the program in the 64-bit system folder")
                epoch = os.environ.get("VELMORA_SOURCE_DATE_EPOCH")
                if epoch:
                    # The installer keeps file times to 2 s, as DOS times do.
                    self.assertAlmostEqual(os.path.getmtime(scr), int(epoch), delta=2, msg="dated SOURCE_DATE_EPOCH")
                # The notices the star data's and the fonts' licences ask for, beside the uninstaller.
                self.notices(os.path.join(folder, "Credits.txt"))
                entry = self.values(self.UNINSTALL_KEY)
                self.assertIsNotNone(entry, "uninstall entry")
                self.assertIsNone(self.values(self.USER_UNINSTALL_KEY), "registered for the machine only")
                self.assertEqual(entry["DisplayName"], TITLE)
                self.assertEqual(entry["Publisher"], "Velmora")
                self.assertEqual((entry["URLInfoAbout"], entry["HelpLink"]), (self.URL, self.URL))
                with open(SCR, "rb") as f:
                    data = f.read()
                fixed = data.find(b"\xbd\x04\xef\xfe")  # VS_FIXEDFILEINFO of the version resource
                ms, ls = struct.unpack("<II", data[fixed + 8:fixed + 16])
                self.assertEqual(entry["DisplayVersion"], "%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16),
                                 "the program's own version")
                self.assertEqual(entry["DisplayIcon"].lower(), r"c:\windows\system32\velmora3d.scr,0")
                self.assertEqual(entry["InstallLocation"], r"C:\Program Files\Velmora 3D")
                self.assertEqual(entry["UninstallString"], r'"C:\Program Files\Velmora 3D\Uninstall.exe"')
                size_kb = sum(os.path.getsize(f) // 1024 for f in [SCR] + [os.path.join(folder, n) for n in
                                                                          ("Uninstall.exe", "uninst.exe", "Credits.txt")])
                self.assertAlmostEqual(int(entry["EstimatedSize"], 16), size_kb, delta=3, msg="size in KB")
                saver_value = (self.values(desktop) or {}).get("SCRNSAVE.EXE")
                if current:
                    self.assertEqual(saver_value.lower(), r"c:\windows\system32\velmora3d.scr")
                else:
                    self.assertIsNone(saver_value, "a silent install leaves the current screen saver alone")

                # The user's settings, where the installed program keeps them.
                p = subprocess.Popen(["wine", r"C:\windows\system32\Velmora3D.scr", "/c"], env=World.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                World.procs.append(p)
                self.assertTrue(wait_until(visible_windows, 30), "the installed saver's dialog")
                key("space")  # Save
                self.assertEqual(exit_code(p, 10), 0)
                # The system folder is no one's to save in: the user's own folder, stored for them.
                self.assertIsNone(self.values(r"HKLM\SOFTWARE\velmora\Zuruzod"), "nothing machine-wide")
                settings = self.values(r"HKCU\SOFTWARE\velmora\Zuruzod")["INIFile"]
                self.assertRegex(settings, r"(?i)^C:\\users\\[^\\]+\\AppData\\Roaming\\velmora\\Zuruzod\.ini$")
                settings_file = self.drive_c(*settings[3:].split("\\"))
                self.assertTrue(os.path.exists(settings_file), settings)
                self.assertFalse(os.path.exists(self.drive_c("windows", "system32", "Zuruzod.ini")))

                self.uninstall(entry, *(["/REMOVESETTINGS"] if remove_settings else []))
                # Finished when it returned: no waiting here.
                self.assertFalse(os.path.exists(scr), "the program is gone when the uninstaller returns")
                self.assertFalse(os.path.exists(folder), "so is its folder")
                self.assertIsNone(self.values(self.UNINSTALL_KEY), "and its entry")
                self.assertNotIn("SCRNSAVE.EXE", self.values(desktop) or {}, "no current saver left dangling")
                left = self.ours()
                if remove_settings:
                    self.assertEqual(left, [], "nothing of ours behind")
                else:
                    self.assertEqual(left, [os.path.dirname(settings_file), settings_file],
                                     "only the user's settings file stays")
                    shutil.rmtree(os.path.dirname(settings_file))

    def test_just_for_me_installs_and_registers_for_that_user_alone(self):
        self.assertEqual(self.ours(), [])
        self.assertEqual(self.install("/CURRENTUSER", "/CURRENT"), 0)
        folder = self.user_folder("AppData", "Local", "Programs", "Velmora 3D")
        scr = os.path.join(folder, "Velmora3D.scr")
        with open(scr, "rb") as a, open(SCR, "rb") as b:
            self.assertEqual(a.read(), b.read(), "the program in the user's own programs folder")
        self.notices(os.path.join(folder, "Credits.txt"))
        self.assertFalse(os.path.exists(self.drive_c("windows", "system32", "Velmora3D.scr")), "nothing in the system")
        self.assertIsNone(self.values(self.UNINSTALL_KEY), "no machine entry")
        entry = self.values(self.USER_UNINSTALL_KEY)
        self.assertIsNotNone(entry, "the user's own entry")
        where = entry["InstallLocation"]
        self.assertRegex(where, r"^C:\\users\\[^\\]+\\AppData\\Local\\Programs\\Velmora 3D$")
        self.assertEqual(entry["DisplayIcon"], where + r"\Velmora3D.scr,0")
        desktop = self.values(r"HKCU\Control Panel\Desktop")
        self.assertEqual(desktop.get("SCRNSAVE.EXE"), where + r"\Velmora3D.scr", "the current saver, by its path")
        self.uninstall(entry, "/REMOVESETTINGS")
        self.assertNotIn("SCRNSAVE.EXE", self.values(r"HKCU\Control Panel\Desktop") or {})
        self.assertEqual(self.ours(), [], "nothing of ours behind")

    def test_downgrade_refused_unless_allowed(self):
        # An entry as a newer version leaves it: this older setup must not replace it silently.
        reg("add", self.UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "99.0.0", "/f")
        self.addCleanup(reg, "delete", self.UNINSTALL_KEY, "/f")
        scr = self.drive_c("windows", "system32", "Velmora3D.scr")
        self.assertEqual(self.install(), 2, "refused")
        self.assertFalse(os.path.exists(scr), "nothing installed")
        self.assertEqual(self.install("/ALLOWDOWNGRADE"), 0, "forced")
        self.assertTrue(os.path.exists(scr))
        entry = self.values(self.UNINSTALL_KEY)
        self.assertNotEqual(entry["DisplayVersion"], "99.0.0")
        self.assertEqual(self.install(), 0, "the same version again is a repair, not a downgrade")
        self.uninstall(entry, "/REMOVESETTINGS")
        self.assertEqual(self.ours(), [])

    def test_setup_and_uninstall_wait_while_the_saver_runs(self):
        scr = self.drive_c("windows", "system32", "Velmora3D.scr")

        def waits_for_the_saver(command, changed):
            trace = "wait-%d.jsonl" % len(World.procs)
            p = saver("/s", "--trace", win(trace))
            self.assertTrue(wait_until(lambda: trace_lines(trace) >= 2, 60), "no frames")
            setup = subprocess.Popen(command, env=World.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            World.procs.append(setup)
            time.sleep(3)
            self.assertIsNone(setup.poll(), "%s waits for the running saver" % command)
            self.assertFalse(changed(), "and has changed nothing meanwhile")
            key("a")
            self.assertEqual(exit_code(p, 10), 0)
            self.assertEqual(exit_code(setup, 30), 0, "then goes on")
            self.assertTrue(changed())

        waits_for_the_saver(["wine", SETUP, "/S"], lambda: os.path.exists(scr))
        entry = self.values(self.UNINSTALL_KEY)
        waits_for_the_saver(["wine", entry["QuietUninstallString"].split('"')[1], "/S", "/REMOVESETTINGS"],
                            lambda: not os.path.exists(scr))
        self.assertEqual(self.ours(), [])

    def test_setup_pages_just_for_me(self):
        # Looked at by eye: the notices, the choice of all users or just me with the offer to
        # make it the current saver, and the finish page's way to the Screen Saver settings.
        setup = lambda: subprocess.Popen(["wine", SETUP], env=World.env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shown = lambda: wait_until(lambda: visible_windows(TITLE + " Setup ?"), 30)
        p = setup()
        World.procs.append(p)
        self.assertTrue(shown(), "the setup window")
        time.sleep(0.5)
        screenshot("setup-notices")
        key("Escape")
        time.sleep(0.5)
        key("Return")  # confirms the cancel
        self.assertEqual(exit_code(p, 10), 1, "cancelled by the user, nothing installed")
        self.assertEqual(self.ours(), [])

        p = setup()
        World.procs.append(p)
        self.assertTrue(shown())
        time.sleep(0.5)
        key("Return")  # past the notices
        time.sleep(1.0)
        key("Down", "space")  # "Install just for me": the two modes act as radio buttons
        time.sleep(0.5)
        screenshot("setup-components")
        key("Return")  # Install
        self.assertTrue(wait_until(lambda: self.values(self.USER_UNINSTALL_KEY), 30), "installed for the user")
        time.sleep(1.5)
        screenshot("setup-finish")
        key("Return")  # Finish
        self.assertEqual(exit_code(p, 10), 0)
        self.assertIsNone(self.values(self.UNINSTALL_KEY), "not for the machine")
        # And away again as a user does it: the entry's UninstallString, through its pages.
        entry = self.values(self.USER_UNINSTALL_KEY)
        p = subprocess.Popen(["wine", entry["UninstallString"].strip('"')], env=World.env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        World.procs.append(p)
        self.assertTrue(wait_until(lambda: visible_windows(TITLE + " Uninstall ?"), 30), "the uninstaller's window")
        time.sleep(0.5)
        screenshot("uninstall-confirm")
        key("Return")  # past the confirmation
        time.sleep(1.0)
        key("Return")  # Uninstall, keeping the settings
        scr = self.user_folder("AppData", "Local", "Programs", "Velmora 3D", "Velmora3D.scr")
        self.assertTrue(os.path.exists(scr))
        self.assertTrue(wait_until(lambda: not os.path.exists(scr), 30), "uninstalled")
        time.sleep(1.0)
        key("Return")  # Finish
        self.assertEqual(exit_code(p, 10), 0, "the front waited for the uninstaller and passed on its result")
        self.assertEqual(self.ours(), [])


def main():
    missing = [n for n, v in (("VELMORA_SCR", SCR), ("VELMORA_WIN_CHECKS", CHECKS), ("VELMORA_WIN_HOST", HOST),
                              ("VELMORA_ASSETS", ASSETS), ("VELMORA_WIN_SETUP", SETUP)) if not v]
    if missing:
        print("wine_saver_test.py: set " + ", ".join(missing), file=sys.stderr)
        return 2
    # A stop from outside still tears down Wine and Xvfb.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    t0 = time.monotonic()
    try:
        start_world()
        result = unittest.main(argv=[sys.argv[0]] + sys.argv[1:], exit=False, verbosity=2).result
    finally:
        stop_world()
    World.timings["whole run"] = time.monotonic() - t0
    for name, value in World.timings.items():
        print("timing: %-32s %.2f%s" % (name, value, "" if "per second" in name else " s"), file=sys.stderr)
    return 0 if passed(result) else 1


if __name__ == "__main__":
    sys.exit(main())
