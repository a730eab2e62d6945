# SPDX-License-Identifier: MIT
"""What the Wine tests share: the private Xvfb display, the fresh Wine prefix and the helpers that drive and watch Velmora3D.scr.

Environment: VELMORA_SCR (the program), VELMORA_WIN_CHECKS (velmora_win32_checks.exe),
VELMORA_WIN_HOST (velmora_win32_host_window.exe), VELMORA_ASSETS (the project's assets/ folder),
VELMORA_WIN_SETUP (the installer), and optionally VELMORA_WINE_SHOTS, a folder that keeps the screenshots for looking at.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from saver_testlib import faked_clock  # noqa: E402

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
