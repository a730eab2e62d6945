# SPDX-License-Identifier: MIT
"""Under Wine: the installer and the uninstaller."""
import os
import re
import shutil
import struct
import subprocess
import time

from wine_harness import (
    SCR, SETUP, TITLE, World, run, wait_until, win, saver, exit_code, trace_lines, visible_windows,
    screenshot, key, reg, Saver
)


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
        # Looked for before the uninstaller starts, which may take it at once.
        scr = self.user_folder("AppData", "Local", "Programs", "Velmora 3D", "Velmora3D.scr")
        self.assertTrue(os.path.exists(scr), "installed in the user's programs folder")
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
        self.assertTrue(wait_until(lambda: not os.path.exists(scr), 30), "uninstalled")
        time.sleep(1.0)
        key("Return")  # Finish
        self.assertEqual(exit_code(p, 10), 0, "the front waited for the uninstaller and passed on its result")
        self.assertEqual(self.ours(), [])
