# SPDX-License-Identifier: MIT
"""Under Wine: the settings dialog and the files it saves."""
import os
import re
import shutil
import subprocess

from wine_harness import (
    SCR, ASSETS, World, run, wait_until, win, unix, saver, HostWindow, exit_code, visible_windows,
    geometry, screenshot, picture_match, key, ini_text, reg, Saver
)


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
