# SPDX-License-Identifier: MIT
"""Under Wine: the Windows platform layer's own checks and the picture decoder."""
import os
import re
import shutil
import subprocess

from wine_harness import ASSETS, World, run, win, reg, Saver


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
