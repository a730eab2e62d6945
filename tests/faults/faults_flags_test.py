# SPDX-License-Identifier: MIT
"""Faults of the command line and the locale: flags with bad values, the clock in every locale."""
import os
import shutil
import subprocess
import tempfile
import unittest

from faults_harness import NO_DISPLAY, SAVER, registry_text, Env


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
