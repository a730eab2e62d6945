# SPDX-License-Identifier: MIT
"""Faults of the settings: odd values, damaged and huge registry files, paths that name no file or cannot be written."""
import os
import random
import time

from faults_harness import SAVER_BINARY, REG_KEY, digest, registry_text, Env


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
