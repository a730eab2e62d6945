# SPDX-License-Identifier: MIT
"""Fault tests of velmora3d: whatever its files, assets, process or display go through, the
saver takes the documented fallback or ends cleanly, and never loses what the user wrote.

Offscreen classes (BadSettings, BadRegistry, SettingsPaths, DamagedAssets) need no X server.
The others need one (DISPLAY, as under xvfb-run), except XServerGone, which starts and kills
its own Xvfb. VELMORA_STALL_SECONDS sets the length of the stall (3 by default)."""
import hashlib
import json
import os
import fcntl
import random
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

# What the program says when it finds neither a Wayland compositor nor an X display.
NO_DISPLAY = r"no X display|cannot open display"

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from saver_testlib import end_processes, private_env, start_xvfb as private_xvfb, program_under_test, read_png_rgb, run_tests, system_user, wait_exit  # noqa: E402

SAVER_BINARY = os.environ.get("VELMORA3D")
SAVER = program_under_test(SAVER_BINARY)
SAVER_JUNK = program_under_test(os.environ.get("VELMORA3D_JUNK"))
HOSTWIN = os.environ.get("VELMORA_HOSTWIN")
STALL_SECONDS = float(os.environ.get("VELMORA_STALL_SECONDS", "3"))
REG_KEY = "SOFTWARE\\velmora\\Zuruzod"


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def read_trace(path):
    """The complete steps of a trace (a line still being written is left out)."""
    # One read: iterating over a growing file can return a line's head at the end of one
    # read and its tail as a "line" of its own from the next.
    with open(path, "rb") as f:
        lines = f.read().decode().split("\n")
    return [json.loads(line) for line in lines[:-1]]


def wait_for_steps(path, count, seconds=60):
    """Waits until the trace holds at least count complete steps."""
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path) and len(read_trace(path)) >= count:
            return True
        time.sleep(0.05)
    return False


def fault_user():
    """An unprivileged user of the fault tests' own, created when missing; None unless this runs
    as the superuser (CI does) with the tools to make one and to run as it."""
    if os.geteuid() != 0 or not shutil.which("useradd") or not shutil.which("setpriv"):
        return None
    return system_user("velmora-fault")


def as_user(user):
    """The command prefix that runs a program as the user, environment kept."""
    return ["setpriv", "--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid, "--clear-groups", "--"]


def start_xvfb(test, *extra):
    """A private Xvfb for the test; returns it and its display name."""
    xvfb, display = private_xvfb("-screen", "0", "640x480x24", "-nolisten", "tcp", *extra)
    test.procs.append(xvfb)
    return xvfb, display


def registry_text(values):
    """A registry file naming the settings file, as the saver writes it."""
    lines = ["; velmora registry", "", "[%s]" % REG_KEY]
    for name, value in values:
        lines.append('"%s"="%s"' % (name, value.replace("\\", "\\\\").replace('"', '\\"')))
    return ("\n".join(lines) + "\n").encode()


class Env(unittest.TestCase):
    """A private runtime folder, configuration folder and registry for every test."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-faults-")
        self.env = private_env(self.path("run"), self.tmp)
        os.makedirs(self.path("run"), mode=0o700)
        self.procs = []

    def tearDown(self):
        end_processes(self.procs)
        for root, dirs, _ in os.walk(self.tmp):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o700)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def write(self, rel, data, mode=None):
        p = self.path(rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)
        if mode is not None:
            os.chmod(p, mode)
        return p

    def start(self, *args, binary=None, env=None):
        """Starts the saver with its output in files, which never fill up and stall it."""
        n = len(self.procs)
        with open(self.path("out-%d" % n), "wb") as out, open(self.path("err-%d" % n), "wb") as err:
            p = subprocess.Popen([binary or SAVER, *args], env=env or self.env, cwd=self.tmp, stdout=out, stderr=err)
        p.err_path = self.path("err-%d" % n)
        self.procs.append(p)
        return p

    @staticmethod
    def stderr(proc):
        with open(proc.err_path, "rb") as f:
            return f.read().decode(errors="replace")

    def record(self, *args, binary=None, frames=3, size="320x240", every=1000, user=None):
        """Runs the offscreen recorder (as the user when given); returns its result and the
        trace's steps."""
        out, trace = self.path("frames"), self.path("trace.jsonl")
        shutil.rmtree(out, ignore_errors=True)
        p = subprocess.run([*(as_user(user) if user else []), binary or SAVER, "--record", out, "--size", size, "--frames", str(frames),
                            "--every", str(every), "--start-utc", "2026-06-21T13:44:00Z", "--trace", trace, *args],
                           env=self.env, cwd=self.tmp, capture_output=True, text=True, timeout=120)
        self.assertEqual(p.returncode, 0, p.stderr)
        return p, read_trace(trace)

    def assertDefaults(self, step, fps=False, seconds=10, orbit_rate=4):
        self.assertEqual(step["GLFPSText"]["visible"], fps)
        # The trace prints nine significant digits.
        self.assertAlmostEqual(step["ShowSeconds"], seconds, delta=seconds * 1e-8)
        self.assertAlmostEqual(step["OrbitRate"], orbit_rate, delta=orbit_rate * 1e-8)

    def snapshot(self, folder):
        """Every file under a folder with its content digest and modification time."""
        found = {}
        for root, _, files in os.walk(folder):
            for name in files:
                p = os.path.join(root, name)
                st = os.lstat(p)
                found[os.path.relpath(p, folder)] = (digest(p) if stat.S_ISREG(st.st_mode) else None, st.st_mtime_ns)
        return found


class BadSettings(Env):
    """Values the dialog never writes: the show takes each key's default, or the value as read
    where it is a sane positive integer, and never rewrites the file."""

    CASES = [
        ("negative", b"[Misc]\nShowFPS=-1\n[Main]\nShowSeconds=-5\nCameraSpeed=-2\n", (True, 10, 4)),
        ("zero", b"[Main]\nShowSeconds=0\nCameraSpeed=0\n", (False, 10, 4)),
        ("beyond 32 bits", b"[Misc]\nShowFPS=4294967296\n[Main]\nShowSeconds=99999999999\nCameraSpeed=0x100000001\n",
         (False, 10, 4)),
        ("orbit rate beyond 32 bits", b"[Main]\nCameraSpeed=2147483647\n", (False, 10, 4)),
        ("largest usable values, used as read", b"[Main]\nShowSeconds=2147483647\nCameraSpeed=536870911\n",
         (False, 2147483647, 2147483644)),
        ("not numbers", b"[Misc]\nShowFPS=yes\n[Main]\nShowSeconds=ten\nCameraSpeed=1.5\n", (False, 10, 4)),
        ("binary junk values", b"[Misc]\nShowFPS=\x80\x00\n[Main]\nShowSeconds=\x00\x01\xff\xfe\nCameraSpeed=\x1b[31m\xc3(\n",
         (False, 10, 4)),
        ("binary junk file", random.Random(7).randbytes(8192), (False, 10, 4)),
        ("a file too large to be settings", b"[Main]\nShowSeconds=20\n" + b";" * (17 << 20), (False, 10, 4)),
        # Read as the text they hold.
        ("UTF-16 with a byte-order mark",
         b"\xff\xfe" + "[Misc]\r\nShowFPS=1\r\n[Main]\r\nShowSeconds=30\r\nCameraSpeed=2\r\n".encode("utf-16-le"),
         (True, 30, 8)),
        ("big-endian UTF-16", b"\xfe\xff" + "[Main]\nShowSeconds=20\n".encode("utf-16-be"), (False, 20, 4)),
        ("CR line ends", b"[Misc]\rShowFPS=1\r[Main]\rShowSeconds=30\rCameraSpeed=3\r", (True, 30, 12)),
    ]

    def test_odd_values_take_defaults_and_the_file_is_untouched(self):
        for name, data, (fps, seconds, rate) in self.CASES:
            with self.subTest(name):
                ini = self.write("settings/Zuruzod.ini", data)
                self.write("hkcu", registry_text([("INIFile", ini)]))
                before = self.snapshot(self.path("settings"))
                _, steps = self.record(frames=3)
                self.assertDefaults(steps[0], fps, seconds, rate)
                # The show keeps going with any of them.
                self.assertTrue(all(0 <= s["CurrentWonder"] <= 20 for s in steps))
                self.assertEqual(self.snapshot(self.path("settings")), before, "the settings file is never rewritten")


class BadRegistry(Env):
    """Damaged registry files: whatever is intact is used and kept, and a file that holds no
    readable key at all is never replaced, even when the settings path has to be stored."""

    def setUp(self):
        super().setUp()
        # The machine file cannot be written (its folder would be a file), so the lookup
        # stores the default path in the user's file: the one that is damaged.
        self.write("not-a-folder", b"x")
        self.env["VELMORA_REGISTRY_HKLM"] = self.path("not-a-folder", "registry")

    def test_files_without_a_readable_key_are_kept_as_they_are(self):
        text = registry_text([("INIFile", "/home/ana/.config/velmora/Zuruzod.ini")])
        cases = [
            ("cut inside the key", text[:text.index(b"velmora\\Zu")]),
            ("binary junk", random.Random(11).randbytes(3000)),
            ("UTF-16 text", "\ufeffWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\%s]\r\n"
                            "\"INIFile\"=\"C:\\\\Zuruzod.ini\"\r\n".replace("%s", REG_KEY).encode("utf-16-le")),
        ]
        for name, data in cases:
            with self.subTest(name):
                hkcu = self.write("hkcu", data)
                _, steps = self.record(frames=2)
                self.assertEqual(len(steps), 2)
                with open(hkcu, "rb") as f:
                    self.assertEqual(f.read(), data, "a file that is no registry is never replaced")

    def test_a_cut_value_is_dropped_and_every_intact_one_kept(self):
        ini = self.write("settings/Zuruzod.ini", b"[Main]\nCameraSpeed=3\n")
        # The settings path is intact; a later value is cut off in the middle.
        intact = registry_text([("INIFile", ini), ("Other", "keep me")])
        self.write("hkcu", intact + b'"Cut"="/home/ana/Zur')
        _, steps = self.record(frames=2)
        self.assertEqual(steps[0]["OrbitRate"], 12, "the intact settings path is used")
        with open(self.path("hkcu"), "rb") as f:
            self.assertTrue(f.read().startswith(intact), "nothing to store, so nothing is rewritten")

        # With the path itself cut off, the default path is stored and every intact value kept.
        cut = registry_text([("Other", "keep me")]) + b'"INIFile"="' + ini[:len(ini) // 2].encode()
        self.write("hkcu", cut + b"\n[Control Panel\\Desktop]\n\"ScreenSaveUsePassword\"=dword:00000000\n")
        _, steps = self.record(frames=2)
        self.assertEqual(len(steps), 2)
        with open(self.path("hkcu"), "rb") as f:
            now = f.read().decode()
        self.assertIn('"Other"="keep me"', now)
        self.assertIn('"ScreenSaveUsePassword"=dword:00000000', now)
        stored = now.split('"INIFile"="')[1].split('"')[0]
        self.assertEqual(stored, os.path.join(os.path.dirname(os.path.realpath(SAVER_BINARY)), "Zuruzod.ini"))


class SettingsPaths(Env):
    """An "INIFile" that names no readable file: defaults, promptly, and nothing is created."""

    def test_paths_that_name_no_settings_file(self):
        os.makedirs(self.path("a-folder"))
        self.write("plain-file", b"[Main]\nShowSeconds=20\n")
        os.mkfifo(self.path("a-fifo"))
        cases = [
            ("a folder", self.path("a-folder")),
            ("a folder that does not exist", "/nonexistent-velmora-drive/settings/Zuruzod.ini"),
            ("a path below a regular file", self.path("plain-file", "Zuruzod.ini")),
            ("a named pipe nobody writes to", self.path("a-fifo")),
            ("a device that never ends", "/dev/zero"),
        ]
        for name, target in cases:
            with self.subTest(name):
                self.write("hkcu", registry_text([("INIFile", target)]))
                before = self.snapshot(self.tmp)
                started = time.time()
                _, steps = self.record(frames=2)
                self.assertLess(time.time() - started, 60)
                self.assertDefaults(steps[0])
                after = self.snapshot(self.tmp)
                for rel in ("trace.jsonl",):
                    before.pop(rel, None)
                    after.pop(rel, None)
                self.assertEqual(after, before)
                self.assertFalse(os.path.exists("/nonexistent-velmora-drive"))

    def test_unwritable_settings_and_registry_folders(self):
        ini = self.write("ro/Zuruzod.ini", b"[Main]\nShowSeconds=20\nCameraSpeed=2\n")
        self.write("hkcu", registry_text([("INIFile", ini)]))
        os.chmod(self.path("ro"), 0o555)
        # The user's configuration folder cannot be created, whoever runs this.
        self.write("not-a-folder", b"x")
        self.env["XDG_CONFIG_HOME"] = self.path("not-a-folder", "config")
        self.env["VELMORA_REGISTRY_HKLM"] = self.path("not-a-folder", "hklm")
        before = self.snapshot(self.path("ro"))
        _, steps = self.record(frames=2)
        self.assertDefaults(steps[0], seconds=20, orbit_rate=8)
        self.assertEqual(self.snapshot(self.path("ro")), before)

        # No registry file anywhere, and nowhere to store one: the default path, unstored.
        del self.env["VELMORA_REGISTRY_HKCU"]
        _, steps = self.record(frames=2)
        self.assertEqual(len(steps), 2)
        with open(self.path("not-a-folder"), "rb") as f:
            self.assertEqual(f.read(), b"x")


def registry_headers(count, ini):
    """A user registry of many key headers with the settings key last."""
    return b"".join(b"[Software\\filler\\key%06d]\n" % i for i in range(count)) + registry_text([("INIFile", ini)])


def registry_values(count, ini):
    """A user registry of many values under the settings key, the path last."""
    text = registry_text([("Value%06d" % i, "x") for i in range(count)])
    return text + ('"INIFile"="%s"\n' % ini).encode()


class LargeFiles(Env):
    """Registry and settings files far larger than any the saver writes: read in one pass each,
    what they hold is used, a registry beyond the limits of the format is ignored with a message
    and never rewritten. (Start-up times are figures for bench/settings_files.py, not asserted.)"""

    CASES = [
        # name, registry, settings file, (seconds, orbit rate), message on stderr
        ("200,000 key headers", lambda ini: registry_headers(200000, ini), b"[Main]\nShowSeconds=20\n",
         (10, 4), "more than 100000 keys"),
        ("50,000 values under one key", lambda ini: registry_values(50000, ini), b"[Main]\nShowSeconds=20\n",
         (20, 4), None),
        ("16 MB of blank lines", lambda ini: registry_text([("INIFile", ini)]),
         b"[Main]\nShowSeconds=20\n" + b"\n" * ((16 << 20) - 64) + b"CameraSpeed=3\n", (20, 12), None),
    ]

    def test_large_files_are_read_once_and_kept(self):
        for name, registry, settings, (seconds, rate), message in self.CASES:
            with self.subTest(name):
                # A refused user registry makes the lookup store the default path for the machine.
                if os.path.exists(self.path("hklm")):
                    os.unlink(self.path("hklm"))
                ini = self.write("settings/Zuruzod.ini", settings)
                hkcu = self.write("hkcu", registry(ini))
                before = digest(hkcu), self.snapshot(self.path("settings"))
                p, steps = self.record(frames=2)
                self.assertDefaults(steps[0], seconds=seconds, orbit_rate=rate)
                self.assertEqual((digest(hkcu), self.snapshot(self.path("settings"))), before)
                if message:
                    self.assertIn("registry file %s ignored: %s" % (hkcu, message), p.stderr)
                else:
                    self.assertEqual(p.stderr, "")


class StrictFlags(Env):
    """A bad flag value is refused with a message naming the flag and the text, status 2, and
    never becomes a mode argument that starts the saver. Run without a display, so anything
    that did try to start would fail differently."""

    CASES = [
        (("--fps", "-1"), '--fps wants a number from 1 to 1000, not "-1"'),
        (("--fps", "nan"), '--fps wants a number from 1 to 1000, not "nan"'),
        (("--fps", "inf"), '--fps wants a number from 1 to 1000, not "inf"'),
        (("--fps", "abc"), '--fps wants a number from 1 to 1000, not "abc"'),
        (("--fps", ""), '--fps wants a number from 1 to 1000, not ""'),
        (("-fps", "-1"), '-fps wants a number from 1 to 1000, not "-1"'),
        (("--max-fps", "1e3"), '--max-fps wants 0 (no cap) or a number from 1 to 1000, not "1e3"'),
        (("--frames", " 5"), '--frames wants a whole number from 1 to 100000000, not " 5"'),
        (("--frames", "+5"), '--frames wants a whole number from 1 to 100000000, not "+5"'),
        (("--size", " 16x16"), '--size wants WxH, each from 16 to 8192, not " 16x16"'),
        # One limit however the frame is sized.
        (("--record", "f", "--size", "8192x8192"), "--size makes a 8192x8192 frame; frames are at most 8192 pixels"),
        (("--record", "f", "--monitors-layout", "8192x8192+8192+8192"),
         "--monitors-layout makes a 16384x16384 frame; frames are at most 8192 pixels a side and 33554432 pixels in all"),
        (("--record", "f", "--monitors-layout", "1920x1080+0+0,1920x1080+7000+0"), "--monitors-layout makes a 8920x1080"),
        (("--window-id", "+0x10"), '--window-id wants a window id (decimal or 0x-hex), not "+0x10"'),
        (("--start-utc", "2023-02-30T00:00:00Z"), "--start-utc wants a real UTC time"),
        (("--start-utc", "2024-04-31T00:00:00Z"), "--start-utc wants a real UTC time"),
        (("--start-utc", "0000-01-01T00:00:00Z"), "--start-utc wants a real UTC time"),
        (("--start-utc", "-001-01-01T00:00:00Z"), "--start-utc wants a real UTC time"),
        (("--start-utc", " 2026-06-21T13:44:00Z"), "--start-utc wants a real UTC time"),
        (("--start-utc", "2026-06-21T13:44:60Z"), "--start-utc wants a real UTC time"),
        (("--frames",), "--frames needs a value"),
        (("--bogus",), "unknown option --bogus"),
        (("--s",), "unknown option --s"),
    ]

    def run_saver(self, *args):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        return subprocess.run([SAVER, *args], env=env, cwd=self.tmp, capture_output=True, text=True, timeout=60)

    def test_bad_values_are_refused_naming_the_flag(self):
        for args, message in self.CASES:
            with self.subTest(args=args):
                p = self.run_saver(*args)
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertTrue(p.stderr.startswith("velmora3d: " + message), p.stderr)
                self.assertNotRegex(p.stderr, NO_DISPLAY)

    def test_good_values_and_mode_arguments_pass(self):
        # A leap second reads as the second before it.
        _, leap = self.record("--start-utc", "2016-12-31T23:59:60Z", frames=1)
        _, before = self.record("--start-utc", "2016-12-31T23:59:59Z", frames=1)
        self.assertEqual(leap[0]["TurnAngle"], before[0]["TurnAngle"])
        # Words that are no option go to the mode rule: these run (and, with no display, fail
        # to open one), "--fps" alone is the frame-rate text.
        for args in (("-x",), ("s",), ("--fps", "/s"), ("-root-",)):
            with self.subTest(args=args):
                p = self.run_saver(*args)
                self.assertEqual(p.returncode, 1, p.stderr)
                self.assertRegex(p.stderr, NO_DISPLAY)


class ClockLocales(Env):
    """The clock in locales of every shape: a time format longer than any fixed buffer, one
    whose separators are characters the clock's font cannot draw (Japanese, Dzongkha), a
    12-hour one. The clock is never empty or run together, and the trace is valid UTF-8 JSON."""

    # 2026-06-21T13:44:00Z, read in UTC.
    CASES = [
        ("C", "13:44:00"),
        ("ja_JP.UTF-8", "13:44:00"),
        ("dz_BT.UTF-8", "13:44:00"),
        ("en_US.UTF-8", "01:44:00 PM"),
        ("en_LONG.UTF-8", " ".join(["13:44:00"] * 9)),
    ]

    @classmethod
    def setUpClass(cls):
        """Builds the locales into a private folder (LOCPATH), whatever the system has."""
        cls.locales = tempfile.mkdtemp(prefix="velmora-locales-")
        sources = "/usr/share/i18n/locales"
        if not shutil.which("localedef") or not os.path.exists(os.path.join(sources, "ja_JP")):
            raise unittest.SkipTest("needs localedef and the locale sources (Debian package locales)")
        with open(os.path.join(sources, "en_US"), encoding="utf-8", errors="surrogateescape") as f:
            en_us = f.read()
        # An 80-byte time: nine times %T (a long t_fmt text itself trips localedef).
        long_fmt = "\n".join('t_fmt "%s"' % " ".join(["%T"] * 9) if l.startswith("t_fmt ") else l
                             for l in en_us.split("\n"))
        with open(os.path.join(cls.locales, "en_LONG"), "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(long_fmt)
        for name, source in (("ja_JP", "ja_JP"), ("dz_BT", "dz_BT"), ("en_US", "en_US"),
                             ("en_LONG", os.path.join(cls.locales, "en_LONG"))):
            subprocess.run(["localedef", "-i", source, "-f", "UTF-8", os.path.join(cls.locales, name + ".UTF-8")],
                           check=True, capture_output=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales, ignore_errors=True)

    def test_the_clock_reads_in_every_locale(self):
        for locale, want in self.CASES:
            with self.subTest(locale):
                self.env.update(LOCPATH=self.locales, LC_ALL=locale, TZ="UTC")
                self.env.pop("LANG", None)
                # The first text is made at start-up, later ones at the once-a-second refresh.
                _, steps = self.record(frames=70)
                self.assertEqual(steps[0]["GLTimeText"]["text"], want, "in %s" % locale)
                self.assertEqual(steps[-1]["GLTimeText"]["text"], want.replace(":00", ":01"), "in %s" % locale)
                self.assertTrue(steps[-1]["GLTimeText"]["visible"])

    def test_fixed_clock_formats_read_alike_in_c_and_en_us(self):
        # 20:04:05 UTC is 15:04:05 local time five hours west; the file's choice, then the flag over it.
        cases = [
            (None, [], {"C": "15:04:05", "en_US.UTF-8": "03:04:05 PM"}),
            (None, ["--clock", "locale"], {"C": "15:04:05", "en_US.UTF-8": "03:04:05 PM"}),
            (None, ["--clock", "24"], {"C": "15:04:05", "en_US.UTF-8": "15:04:05"}),
            (None, ["--clock", "12"], {"C": "3:04:05 PM", "en_US.UTF-8": "3:04:05 PM"}),
            (b"[Main]\nClockFormat=1\n", [], {"C": "15:04:05", "en_US.UTF-8": "15:04:05"}),
            (b"[Main]\nClockFormat=2\n", [], {"C": "3:04:05 PM", "en_US.UTF-8": "3:04:05 PM"}),
            (b"[Main]\nClockFormat=2\n", ["-clock", "24"], {"C": "15:04:05", "en_US.UTF-8": "15:04:05"}),
            (b"[Main]\nClockFormat=7\n", [], {"C": "15:04:05", "en_US.UTF-8": "03:04:05 PM"}),
        ]
        for data, args, wants in cases:
            if data:
                # The machine's key, which the runs before stored and which is looked up first.
                self.write("hklm", registry_text([("INIFile", self.write("settings/Zuruzod.ini", data))]))
            for locale, want in wants.items():
                with self.subTest(file=data, args=args, locale=locale):
                    self.env.update(LOCPATH=self.locales, LC_ALL=locale, TZ="EST5")
                    self.env.pop("LANG", None)
                    _, steps = self.record("--start-utc", "2026-06-21T20:04:05Z", *args, frames=2)
                    self.assertEqual(steps[0]["GLTimeText"]["text"], want)


class SaveOwnership(Env):
    """A save replaces a file with a new one: it must keep the old one's owner and mode, and
    where it cannot (only the superuser may give a file away) it must not replace it at all.
    The user's registry stands for every saved file: the settings lookup stores its path there."""

    def setUp(self):
        super().setUp()
        self.user = fault_user()
        if not self.user:
            self.skipTest("needs the superuser, useradd and setpriv")
        # The machine registry cannot be written, so the path goes to the user's file.
        self.write("not-a-folder", b"x")
        self.env["VELMORA_REGISTRY_HKLM"] = self.path("not-a-folder", "registry")

    def owner_and_mode(self, path):
        st = os.stat(path)
        return st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)

    def test_the_superuser_saving_a_users_file_leaves_it_theirs(self):
        for mode in (0o444, 0o640):
            with self.subTest(mode=oct(mode)):
                hkcu = self.write("hkcu", registry_text([("Other", "keep me")]), mode=mode)
                os.chown(hkcu, self.user.pw_uid, self.user.pw_gid)
                self.record(frames=1)
                with open(hkcu, "rb") as f:
                    text = f.read().decode()
                self.assertIn('"INIFile"=', text)
                self.assertIn('"Other"="keep me"', text)
                self.assertEqual(self.owner_and_mode(hkcu), (self.user.pw_uid, self.user.pw_gid, mode))

    def test_a_user_never_takes_over_a_file_they_may_rewrite_but_not_own(self):
        # A shared folder where the user may replace files, holding one that is the superuser's.
        os.chmod(self.tmp, 0o755)
        for d in ("shared", "home", "frames-out"):
            os.makedirs(self.path(d), exist_ok=True)
            os.chmod(self.path(d), 0o777)
        hkcu = self.write("shared/hkcu", registry_text([("Other", "keep me")]), mode=0o666)
        self.env.update(VELMORA_REGISTRY_HKCU=hkcu, HOME=self.path("home"), XDG_CACHE_HOME=self.path("home"),
                        XDG_CONFIG_HOME=self.path("home", "config"), XDG_RUNTIME_DIR=self.path("home"))
        before = digest(hkcu)
        out, trace = self.path("frames-out", "f"), self.path("frames-out", "t.jsonl")
        p = subprocess.run([*as_user(self.user), SAVER, "--record", out, "--size", "64x64", "--frames", "1",
                            "--trace", trace], env=self.env, cwd=self.tmp, capture_output=True, text=True, timeout=120)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(digest(hkcu), before, "the file is left as it was")
        self.assertEqual(self.owner_and_mode(hkcu), (0, 0, 0o666))
        self.assertEqual(sorted(os.listdir(self.path("shared"))), ["hkcu"], "no temporary file is left")


class DamagedAssets(Env):
    """A build whose Day map is cut off, whose Night map and time font are random bytes, whose
    detail font lost its last bytes and whose star catalogue lost its first byte: the globe is
    plain, the HUD texts use the system font, the sky is the random one, and the show is the
    same. The probes compare one frame of it with the same frame of the normal build."""

    def frame(self, binary):
        _, steps = self.record(binary=binary, frames=30, size="1280x720", every=30)
        _, _, rows = read_png_rgb(self.path("frames", "frame-00030.png"))
        return steps, rows

    @staticmethod
    def globe_texture(rows):
        """Colour spread and second differences over a lit patch of the globe."""
        spread = rough = n = 0
        for y in range(380, 460, 2):
            row = rows[y]
            for x in range(800, 890, 2):
                a, b, c = row[3 * x:3 * x + 3], row[3 * x + 3:3 * x + 6], row[3 * x + 6:3 * x + 9]
                spread += max(a) - min(a)
                rough += sum(abs(a[i] - 2 * b[i] + c[i]) for i in range(3))
                n += 1
        return spread / n, rough / n

    @staticmethod
    def text_box(rows, x0, x1, y0, y1):
        """Rows and columns of a text: those with several bright pixels (a star has one or two)."""
        bright = [[x for x in range(x0, x1) if max(rows[y][3 * x:3 * x + 3]) > 150] for y in range(y0, y1)]
        ys = [y0 + i for i, xs in enumerate(bright) if len(xs) >= 6]
        xs = [x for line in bright if len(line) >= 6 for x in line]
        return (ys[-1] - ys[0] + 1, max(xs) - min(xs) + 1) if ys else (0, 0)

    @staticmethod
    def bluish_stars(rows):
        """Pixels of the sky left of the globe that are clearly blue: hot catalogue stars."""
        return sum(1 for row in rows for x in range(0, 330) if row[3 * x + 2] > row[3 * x] + 12 and row[3 * x + 2] > 40)

    @unittest.skipUnless(SAVER_JUNK, "needs the damaged-asset build")
    def test_each_asset_takes_its_fallback(self):
        good_steps, good = self.frame(SAVER)
        junk_steps, junk = self.frame(SAVER_JUNK)
        self.assertEqual(len(junk_steps), 30)
        # The show itself does not depend on the assets.
        self.assertEqual([s["CameraMeridian"] for s in junk_steps], [s["CameraMeridian"] for s in good_steps])

        # Day: the map's colours and coasts, or plain grey shading.
        good_spread, good_rough = self.globe_texture(good)
        junk_spread, junk_rough = self.globe_texture(junk)
        self.assertGreater(good_spread, 15)
        self.assertGreater(good_rough, 4)
        self.assertLess(junk_spread, 3, "a plain grey globe")
        self.assertLess(junk_rough, 2, "smooth shading, no map")

        # TIME_FONT: the clock in the 28-pixel stored face, or in the 12-pixel system font.
        t = junk_steps[-1]["GLTimeText"]
        self.assertEqual((t["x"], t["y"]), (good_steps[-1]["GLTimeText"]["x"], good_steps[-1]["GLTimeText"]["y"]))
        x, y = int(t["x"]), int(t["y"])
        good_clock = self.text_box(good, x - 10, x + 200, y - 5, y + 40)
        junk_clock = self.text_box(junk, x - 10, x + 200, y - 5, y + 40)
        self.assertGreater(good_clock[0], 14)
        self.assertLess(junk_clock[0], good_clock[0] * 0.75, "clock %s against %s" % (junk_clock, good_clock))
        self.assertLess(junk_clock[1], good_clock[1] * 0.75)

        # DETAIL_FONT: the banner's face and scale change, its text does not.
        b = good_steps[-1]["BannerText"]
        self.assertTrue(b["visible"])
        self.assertEqual(junk_steps[-1]["BannerText"]["text"], b["text"])
        bx, by = int(b["x"]), int(b["y"])
        self.assertNotEqual(self.text_box(junk, bx - 400, bx + 400, by - 5, by + 20),
                            self.text_box(good, bx - 400, bx + 400, by - 5, by + 20))

        # STAR_FIELD: hot blue stars of the catalogue, or only the white and yellow random ones.
        self.assertGreater(self.bluish_stars(good), 10)
        self.assertEqual(self.bluish_stars(junk), 0)


class SystemReasons(Env):
    """The system's reasons for a failed write are judged in the C locale: in another one the
    system gives them in its own language."""

    def setUp(self):
        super().setUp()
        self.env["LC_ALL"] = "C.UTF-8"


class WriteErrors(SystemReasons):
    """Every write of a recording is checked: a trace or a frame that cannot be written is
    reported with the system's reason and the run ends with status 1; a frame is never left cut
    short under its own name; a reader that goes away is a write error, not a fatal signal; an
    interrupted recording says so."""

    def run_record(self, *args, file_size=None, frames=3):
        out = self.path("frames")
        shutil.rmtree(out, ignore_errors=True)

        def limit():
            # A disk that fills up: writes past the size fail (and the signal that would end
            # the process at once is ignored, as on a real full disk no signal comes).
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))

        return subprocess.run([SAVER, "--record", out, "--size", "320x240", "--frames", str(frames),
                               "--start-utc", "2026-06-21T13:44:00Z", *args], env=self.env, cwd=self.tmp,
                              capture_output=True, text=True, timeout=120, preexec_fn=limit if file_size else None)

    def test_failed_writes_are_reported_and_end_the_run(self):
        trace, frames = self.path("trace.jsonl"), self.path("frames")
        cases = [
            ("trace on a full device", ("--trace", "/dev/full", "--every", "1000"), None,
             "cannot write the trace file /dev/full: No space left on device"),
            ("trace on a disk that fills up", ("--trace", trace, "--every", "1000"), 40000,
             "cannot write the trace file %s: File too large" % trace),
            ("frames on a disk that fills up", ("--every", "1",), 20000,
             "cannot write %s: File too large" % os.path.join(frames, "frame-00001.png")),
        ]
        for name, args, file_size, message in cases:
            with self.subTest(name):
                p = self.run_record(*args, file_size=file_size, frames=200 if "trace" in name else 3)
                self.assertEqual(p.returncode, 1, p.stderr)
                self.assertIn("velmora3d: " + message, p.stderr)
                self.assertNotIn("wrote", p.stdout)
                # Only whole pictures under their names, and no temporary files left.
                for n in os.listdir(frames):
                    self.assertRegex(n, r"^frame-\d{5}\.png$")
                    read_png_rgb(os.path.join(frames, n))
                if os.path.exists(trace):
                    with open(trace, "rb") as f:
                        lines = f.read().split(b"\n")[:-1]
                    self.assertTrue(lines and all(json.loads(l) for l in lines))
                    os.unlink(trace)

    def test_a_trace_reader_that_goes_away_is_a_write_error(self):
        p = subprocess.Popen([SAVER, "--record", self.path("frames"), "--size", "64x64", "--frames", "100000",
                              "--every", "100000", "--trace", "/dev/stdout"], env=self.env, cwd=self.tmp,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(p)
        self.assertTrue(json.loads(p.stdout.readline()))
        p.stdout.close()
        self.assertEqual(wait_exit(p, 30), 1, "status 1, not the end by SIGPIPE")
        self.assertIn("cannot write the trace file /dev/stdout: Broken pipe", p.stderr.read().decode())

    def test_an_interrupted_recording_says_so(self):
        frames = self.path("frames")
        p = self.start("--record", frames, "--size", "64x64", "--frames", "100000", "--every", "1")
        end = time.time() + 60
        while time.time() < end and not os.path.exists(os.path.join(frames, "frame-00005.png")):
            time.sleep(0.05)
        p.send_signal(signal.SIGINT)
        # It says so, then ends by the signal, as an interrupted program does.
        self.assertEqual(wait_exit(p, 10), -signal.SIGINT)
        self.assertRegex(self.stderr(p), r"recording interrupted after \d+ of 100000 frames")
        with open(self.path("out-0"), "rb") as f:
            self.assertNotIn(b"wrote", f.read())
        names = sorted(os.listdir(frames))
        self.assertGreaterEqual(len(names), 5)
        for n in names:
            self.assertRegex(n, r"^frame-\d{5}\.png$")
            read_png_rgb(os.path.join(frames, n))


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class WriteErrorsLive(SystemReasons):
    def test_a_trace_that_cannot_be_opened_ends_the_run_and_no_planted_link_is_followed(self):
        user = fault_user()
        self.assertIsNotNone(user, "needs the superuser, useradd and setpriv")
        # A shared temporary folder where another user planted a link to one of our files.
        os.chmod(self.tmp, 0o755)
        shared = self.path("shared")
        os.makedirs(shared)
        os.chmod(shared, 0o1777)
        victim = self.write("victim", b"precious\n")
        planted = os.path.join(shared, "t.jsonl")
        os.symlink(victim, planted)
        os.lchown(planted, user.pw_uid, user.pw_gid)
        missing = self.path("no", "such", "t.jsonl")
        cases = [
            ("missing folder", missing, "No such file or directory"),
            ("planted link", planted, "Too many levels of symbolic links"),
        ]
        for mode in (("/s",), ("--record", self.path("frames"), "--size", "64x64", "--frames", "2")):
            for name, trace, reason in cases:
                with self.subTest(mode=mode[0], case=name):
                    p = self.start(*mode, "--trace", trace)
                    self.assertEqual(wait_exit(p, 10), 1, "the run ends with status 1")
                    self.assertIn("velmora3d: cannot write the trace file %s: %s" % (trace, reason), self.stderr(p))
                    with open(victim, "rb") as f:
                        self.assertEqual(f.read(), b"precious\n")
                    end_processes([p])
        # Our own link there is ours to follow.
        os.lchown(planted, 0, 0)
        p = self.start("--record", self.path("frames"), "--size", "64x64", "--frames", "2", "--trace", planted)
        self.assertEqual(wait_exit(p, 30), 0, self.stderr(p))
        self.assertEqual(len(read_trace(victim)), 2)

    def test_a_live_trace_whose_reader_goes_away_ends_with_a_message(self):
        p = subprocess.Popen([SAVER, "--window", "--trace", "/dev/stdout"], env=self.env, cwd=self.tmp,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(p)
        self.assertTrue(json.loads(p.stdout.readline()))
        p.stdout.close()
        self.assertEqual(wait_exit(p, 10), 1, "status 1, not the end by SIGPIPE")
        self.assertIn("cannot write the trace file /dev/stdout: Broken pipe", p.stderr.read().decode())


class LockFolder(Env):
    """Without XDG_RUNTIME_DIR the lock falls back to /tmp/velmora3d-UID, a name any local user
    can take first. The saver runs as an unprivileged user; the superuser plays the other user.
    Whatever is there, the saver neither is kept from running nor makes a file through a link."""

    def setUp(self):
        super().setUp()
        self.user = fault_user()
        if not self.user or not shutil.which("Xvfb"):
            self.skipTest("needs the superuser, useradd, setpriv and Xvfb")
        os.chmod(self.tmp, 0o755)
        os.makedirs(self.path("home"), mode=0o777)
        os.chmod(self.path("home"), 0o777)
        _, display = start_xvfb(self, "-ac")
        self.env.pop("XDG_RUNTIME_DIR")
        self.env.update(DISPLAY=display, HOME=self.path("home"), XDG_CACHE_HOME=self.path("home"),
                        XDG_CONFIG_HOME=self.path("home", "config"),
                        VELMORA_REGISTRY_HKLM=self.path("home", "hklm"), VELMORA_REGISTRY_HKCU=self.path("home", "hkcu"))
        self.lock_dir = "/tmp/velmora3d-%d" % self.user.pw_uid
        self.lock_name = os.path.join(self.lock_dir, "velmora3d-GLStage__ScreenSaver.lock")
        self.target = self.path("target")
        self.clear()

    def tearDown(self):
        super().tearDown()
        self.clear()

    def clear(self):
        if os.path.islink(self.lock_dir) or os.path.isfile(self.lock_dir):
            os.unlink(self.lock_dir)
        shutil.rmtree(self.lock_dir, ignore_errors=True)

    def saver(self):
        n = len(self.procs)
        with open(self.path("err-%d" % n), "wb") as err:
            p = subprocess.Popen([*as_user(self.user), SAVER, "/s"], env=self.env, cwd=self.tmp,
                                 stdout=subprocess.DEVNULL, stderr=err)
        p.err_path = self.path("err-%d" % n)
        self.procs.append(p)
        return p

    def test_a_folder_someone_else_prepared_is_refused_and_the_saver_runs(self):
        def others_open_folder_with_their_lock_held():
            os.mkdir(self.lock_dir)
            os.chmod(self.lock_dir, 0o777)
            fd = os.open(self.lock_name, os.O_RDWR | os.O_CREAT, 0o666)
            os.fchmod(fd, 0o666)  # so the saver can open it, and wait on it
            fcntl.flock(fd, fcntl.LOCK_EX)
            return fd

        def others_open_folder_with_the_lock_a_link():
            os.mkdir(self.lock_dir)
            os.chmod(self.lock_dir, 0o777)
            os.symlink(self.target, self.lock_name)

        def users_folder_with_a_planted_link():
            os.mkdir(self.lock_dir, 0o700)
            os.chown(self.lock_dir, self.user.pw_uid, self.user.pw_gid)
            os.symlink(self.target, self.lock_name)

        def a_link_to_a_private_folder():
            os.mkdir(self.path("elsewhere"), 0o700)
            os.chown(self.path("elsewhere"), self.user.pw_uid, self.user.pw_gid)
            os.symlink(self.path("elsewhere"), self.lock_dir)

        cases = [
            (others_open_folder_with_their_lock_held, "is not a private folder of this user"),
            (others_open_folder_with_the_lock_a_link, "is not a private folder of this user"),
            (users_folder_with_a_planted_link, "cannot open the lock file"),
            (a_link_to_a_private_folder, "cannot be opened as a folder"),
        ]
        for prepare, message in cases:
            with self.subTest(prepare.__name__):
                self.clear()
                shutil.rmtree(self.path("elsewhere"), ignore_errors=True)
                held = prepare()
                if held is not None:
                    self.addCleanup(os.close, held)
                p = self.saver()
                time.sleep(2.0)
                self.assertIsNone(p.poll(), "the saver must not be kept from running: %s" % self.stderr(p))
                self.assertIn(self.lock_dir, self.stderr(p))
                self.assertIn(message, self.stderr(p))
                self.assertFalse(os.path.lexists(self.target), "nothing is made through a link")
                p.terminate()
                self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)

    def test_a_missing_folder_is_made_private_and_the_lock_works(self):
        first = self.saver()
        time.sleep(2.0)
        self.assertIsNone(first.poll(), self.stderr(first))
        st = os.lstat(self.lock_dir)
        self.assertTrue(stat.S_ISDIR(st.st_mode))
        self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (self.user.pw_uid, 0o700))
        second = self.saver()
        self.assertEqual(wait_exit(second, 10), 0, "a second saver of the same user ends at once")
        self.assertEqual(self.stderr(second), "")
        first.terminate()
        self.assertEqual(wait_exit(first, 5), -signal.SIGTERM)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class Stall(Env):
    def test_stopped_then_continued_the_show_carries_on(self):
        trace = self.path("t.jsonl")
        p = self.start("--window", "--trace", trace)
        self.assertTrue(wait_for_steps(trace, 30), "the show must start")
        os.kill(p.pid, signal.SIGSTOP)
        time.sleep(STALL_SECONDS)
        os.kill(p.pid, signal.SIGCONT)
        before = len(read_trace(trace))
        self.assertTrue(wait_for_steps(trace, before + 60), "steps must follow the stall")
        self.assertIsNone(p.poll())
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
        steps = read_trace(trace)
        # The first few steps may carry the first uploads of the pictures; after them, only the
        # stall is long.
        long_steps = [i for i, s in enumerate(steps) if i >= 5 and s["deltaTime"] > 0.5]
        self.assertEqual(len(long_steps), 1, "the stall arrives as one step: %s" % [steps[i]["deltaTime"] for i in long_steps])
        i = long_steps[0]
        self.assertGreater(steps[i]["deltaTime"], STALL_SECONDS - 0.2)
        self.assertLess(steps[i]["deltaTime"], STALL_SECONDS + 2)
        after = steps[i + 1:]
        self.assertGreater(len(after), 30)
        # A loaded machine can stretch a single step past a quarter second; the run of steps stays normal.
        self.assertLess(sorted(s["deltaTime"] for s in after)[len(after) // 2], 0.1, "normal steps after the stall")
        for a, b in zip(steps, steps[1:]):
            self.assertAlmostEqual(b["newTime"] - a["newTime"], b["deltaTime"], places=6)
        # The tour went on: the camera moved, or the visit's clock ran, after the stall.
        moved = after[-1]["CameraMeridian"] != after[0]["CameraMeridian"] or after[-1]["SiteTime"] != after[0]["SiteTime"]
        self.assertTrue(moved, "the show must move after the stall")
        self.assertTrue(all(0 <= s["CurrentWonder"] <= 20 and 1 <= s["ShowPhase"] <= 4 for s in steps))


class XServerGone(Env):
    """The X server goes away under a running saver: it ends at once, with status 0."""

    def start_xvfb(self):
        return start_xvfb(self)

    @unittest.skipUnless(shutil.which("Xvfb"), "needs Xvfb")
    def test_killing_the_server_ends_the_saver_cleanly(self):
        for mode, sig in (("/s", signal.SIGTERM), ("--window", signal.SIGKILL)):
            with self.subTest(mode=mode, signal=sig.name):
                xvfb, display = self.start_xvfb()
                env = dict(self.env, DISPLAY=display)
                trace = self.path("t-%s.jsonl" % sig.name)
                p = self.start("--trace", trace, mode, env=env)
                self.assertTrue(wait_for_steps(trace, 20), "status %s: %s" % (p.poll(), self.stderr(p)))
                xvfb.send_signal(sig)
                xvfb.wait()
                self.assertEqual(wait_exit(p, 5), 0, "the saver must end with status 0, not by a signal")
                self.assertFalse([n for n in os.listdir(self.tmp) if n.startswith("core")], "no core dump")


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class HostWindowGone(Env):
    """The preview pane or the manager's window is destroyed at any moment, start-up included."""

    def host(self):
        h = subprocess.Popen([HOSTWIN, "200", "150"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.procs.append(h)
        return h, int(h.stdout.readline())

    def test_destroyed_window_ends_the_saver(self):
        rng = random.Random(5)
        for args in (("/p",), ("--window-id",)):
            for how in ("destroyed", "owner killed"):
                for delay in (0.0, 0.3, rng.uniform(0.5, 2.0)):
                    with self.subTest(mode=args[0], how=how, delay=round(delay, 2)):
                        host, wid = self.host()
                        p = self.start(*args, str(wid))
                        time.sleep(delay)
                        if how == "destroyed":
                            host.stdin.write("quit\n")
                            host.stdin.flush()
                        else:
                            host.kill()
                        host.wait()
                        code = wait_exit(p, 5)
                        self.assertIsNotNone(code, "the saver must not run on without its window")
                        err = self.stderr(p)
                        if code != 0:
                            # Gone before the saver could embed: a window id that names nothing.
                            self.assertEqual((code, args[0]), (1, "--window-id"), err)
                            self.assertIn("does not exist", err)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class WrongWindowSystem(Env):
    """A window or a server the saver cannot draw with is named for what it lacks."""

    def test_messages_say_what_is_wrong(self):
        host = subprocess.Popen([HOSTWIN, "200", "150", "inputonly"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                text=True)
        self.procs.append(host)
        inputonly = int(host.stdout.readline())
        _, noglx = start_xvfb(self, "-extension", "GLX")
        cases = [
            ("--window-id InputOnly", ("--window-id", str(inputonly)), {}, "window 0x%x is an InputOnly window" % inputonly),
            ("XSCREENSAVER_WINDOW InputOnly", ("--root",), {"XSCREENSAVER_WINDOW": str(inputonly)},
             "window 0x%x is an InputOnly window" % inputonly),
            ("no GLX", ("/s",), {"DISPLAY": noglx}, "the X server has no OpenGL (GLX)"),
            ("no GLX, X11 asked for", ("--platform", "x11", "/s"), {"DISPLAY": noglx}, "the X server has no OpenGL (GLX)"),
        ]
        for name, args, env, message in cases:
            with self.subTest(name):
                p = self.start(*args, env=dict(self.env, **env))
                self.assertEqual(wait_exit(p, 20), 1)
                err = self.stderr(p)
                self.assertIn(message, err)
                self.assertNotIn("does not exist", err)
                self.assertNotIn("no X display", err)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class SecondInstance(Env):
    def test_two_started_together_leave_one(self):
        for gap in (0.0, 0.05, 0.3):
            with self.subTest(gap=gap):
                first = self.start("/s")
                time.sleep(gap)
                second = self.start("/s")
                end, ended = time.time() + 10, []
                while time.time() < end and not ended:
                    ended = [p for p in (first, second) if p.poll() is not None]
                    time.sleep(0.05)
                self.assertEqual(len(ended), 1, "exactly one of the two must end")
                self.assertEqual(ended[0].returncode, 0)
                survivor = second if ended[0] is first else first
                time.sleep(1.0)
                self.assertIsNone(survivor.poll(), "the other one keeps running")
                survivor.terminate()
                self.assertEqual(wait_exit(survivor, 5), -signal.SIGTERM)

    def test_preview_runs_beside_a_full_screen_saver(self):
        full = self.start("/s")
        time.sleep(0.5)
        host = subprocess.Popen([HOSTWIN, "160", "120"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.procs.append(host)
        wid = int(host.stdout.readline())
        preview = self.start("/p", str(wid))
        time.sleep(1.5)
        self.assertIsNone(preview.poll(), "the lock is for full-screen savers only")
        self.assertIsNone(full.poll())
        for p in (preview, full):
            p.terminate()
            self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)


if __name__ == "__main__":
    run_tests()
