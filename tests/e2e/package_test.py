# SPDX-License-Identifier: MIT
"""The files that ship beside the program and describe it: licence and copyright, SPDX lines,
manager and menu entries, AppStream metadata, and a manual and README that name every flag and
setting. (scripts/test-fresh-root builds and tests the Debian package itself.)"""
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from saver_testlib import private_env, run_tests, running, wait_for

SOURCE = os.environ.get("VELMORA_SOURCE_DIR")
SAVER = os.environ.get("VELMORA3D")
GENERATOR = os.path.join(SOURCE or "", "dist", "debian_copyright.py")
METAINFO = os.path.join(SOURCE or "", "dist", "example.velmora.Velmora3D.metainfo.xml")
SOURCE_SUFFIXES = (".cpp", ".h", ".c", ".py", ".sh", ".cmake", ".rc", ".nsi")


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kw)


def read(*parts):
    with open(os.path.join(SOURCE, *parts), encoding="utf-8") as f:
        return f.read()


def desktop_keys(path):
    with open(path) as f:
        return dict(l.strip().split("=", 1) for l in f if "=" in l)


def jpeg_size(path):
    """(width, height) from a JPEG's start-of-frame marker."""
    with open(path, "rb") as f:
        data = f.read()
    i = 2
    while i < len(data):
        marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h
        i += 2 + length
    raise ValueError("no frame header in " + path)


def program_flags():
    """Every --flag the program's usage text names."""
    p = run(SAVER, "--help")
    assert p.returncode == 0, p.stderr
    return sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", p.stdout)))


def settings_keys():
    """Every (section, key) the program reads from its settings file."""
    found = set()
    for folder, _, files in os.walk(os.path.join(SOURCE, "src")):
        for name in files:
            if name.endswith((".h", ".cpp")):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    found |= set(re.findall(r'"(Misc|Main)",\s*"([A-Za-z]+)"', f.read()))
    return sorted(found)


def manual_text():
    """The man page's source with roff's escaped dashes as plain ones."""
    return read("dist", "velmora3d.6").replace("\\-", "-")


class Licence(unittest.TestCase):
    def test_debian_copyright_is_what_licence_and_credits_give(self):
        p = run("python3", GENERATOR, "--check")
        self.assertEqual(p.returncode, 0, p.stderr)
        copyright = read("debian", "copyright")
        self.assertIn("Files: *\nCopyright: 2026 The Velmora 3D authors\nLicense: Expat\n", copyright)
        self.assertNotIn("All rights reserved.\n\n", copyright.split("License: BSD-3-Clause")[0])
        for licence in ("Expat", "BSD-3-Clause", "OFL-1.1", "CC0-1.0", "public-domain"):
            self.assertIn("\nLicense: %s\n" % licence, copyright)
        # Each credited file has its paragraph.
        for line in read("assets", "CREDITS").splitlines():
            if line.startswith("== "):
                self.assertIn("\nFiles: %s" % line.split()[1].rstrip(","), copyright)

    def test_generator_refuses_incomplete_input_and_writes_nothing(self):
        good_licence = read("LICENSE")
        good_credits = "== a.jpg ==\nCopyright: 2026 Someone\nLicense: CC0-1.0\nText.\n"
        cases = {
            "no licence line": (good_licence, "== a.jpg ==\nCopyright: 2026 Someone\nText.\n"),
            "licence without text": (good_licence, "== a.jpg ==\nCopyright: 2026 Someone\nLicense: Unknown-9\nText.\n"),
            "no sections": (good_licence, "Just prose.\n"),
            "LICENSE without copyright": ("MIT License\n\nPermission is hereby granted.\n", good_credits),
        }
        with tempfile.TemporaryDirectory() as tmp:
            for name, (licence, credits) in cases.items():
                with self.subTest(name):
                    paths = {k: os.path.join(tmp, k) for k in ("LICENSE", "CREDITS", "copyright")}
                    for key, text in (("LICENSE", licence), ("CREDITS", credits)):
                        with open(paths[key], "w") as f:
                            f.write(text)
                    p = run("python3", GENERATOR, "--licence", paths["LICENSE"], "--credits", paths["CREDITS"],
                            "--out", paths["copyright"])
                    self.assertNotEqual(p.returncode, 0)
                    self.assertIn("debian_copyright.py:", p.stderr)
                    self.assertFalse(os.path.exists(paths["copyright"]))
            # A stale file is reported, not rewritten.
            stale = os.path.join(tmp, "stale")
            with open(stale, "w") as f:
                f.write("Format: old\n")
            p = run("python3", GENERATOR, "--check", "--out", stale)
            self.assertNotEqual(p.returncode, 0)
            with open(stale) as f:
                self.assertEqual(f.read(), "Format: old\n")

    def test_every_source_file_starts_with_an_spdx_line(self):
        p = run("git", "-C", SOURCE, "ls-files", "-z", "--cached", "--others", "--exclude-standard")
        self.assertEqual(p.returncode, 0, p.stderr)
        files = [f for f in p.stdout.split("\0") if f and os.path.isfile(os.path.join(SOURCE, f))]
        self.assertGreater(len(files), 100)
        missing = []
        for name in files:
            path = os.path.join(SOURCE, name)
            with open(path, "rb") as f:
                head = f.read(400)
            script = head.startswith(b"#!") and os.access(path, os.X_OK)
            if (name.endswith(SOURCE_SUFFIXES) or os.path.basename(name) == "CMakeLists.txt" or script) \
                    and b"SPDX-License-Identifier: " not in b"\n".join(head.split(b"\n")[:3]):
                missing.append(name)
        self.assertEqual(missing, [], "source files without an SPDX line in their first three lines")


class Entries(unittest.TestCase):
    def test_manager_config_offers_every_flag_and_defaults_pass_nothing(self):
        root = ET.parse(os.path.join(SOURCE, "dist", "velmora3d.xml")).getroot()
        self.assertEqual((root.tag, root.get("name"), root.find("command").get("arg")),
                         ("screensaver", "velmora3d", "--root"))
        self.assertTrue(root.find("_description").text.strip())
        args = []
        for select in root.findall("select"):
            options = [o.get("arg-set") for o in select.findall("option")]
            # The first choice leaves the settings dialog's value in force.
            self.assertIsNone(options[0], select.get("id"))
            args += options[1:]
        args += [b.get("arg-set") for b in root.findall("boolean")]
        self.assertEqual(root.findall("number"), [], "a number always passes its value")
        flags = {a.split()[0] for a in args}
        self.assertEqual(flags, {"--seconds-per-site", "--camera-speed", "--max-fps", "--monitors", "--clock", "--fps",
                                 "--no-flash", "--burn-in-care", "--sky"})
        for a in args:
            p = run(SAVER, *a.split(), "--help")
            self.assertEqual(p.returncode, 0, "%s: %s" % (a, p.stderr))

    def test_desktop_entries_are_valid(self):
        cases = {
            # Found by the freedesktop screen-saver managers, hidden from menus by its category.
            "velmora3d.desktop": {"Exec": "velmora3d --root", "OnlyShowIn": "MATE;XFCE;", "Categories": "Screensaver;"},
            # The ordinary menu's way to the settings dialog.
            "velmora3d-settings.desktop": {"Exec": "velmora3d /c", "Name": "Velmora 3D settings"},
        }
        for name, want in cases.items():
            with self.subTest(name):
                path = os.path.join(SOURCE, "dist", name)
                p = run("desktop-file-validate", path)
                self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
                # Hints are fine: a screen-saver entry has on purpose no main menu category.
                self.assertNotIn("error", p.stdout + p.stderr)
                self.assertNotIn("warning", p.stdout + p.stderr)
                keys = desktop_keys(path)
                self.assertNotIn("NoDisplay", keys)
                self.assertEqual({k: keys.get(k) for k in want}, want)
        settings = desktop_keys(os.path.join(SOURCE, "dist", "velmora3d-settings.desktop"))
        self.assertNotIn("OnlyShowIn", settings, "the settings entry belongs in every desktop's menu")
        self.assertIn("Settings", settings["Categories"].split(";"))

    def test_settings_entry_opens_the_settings_dialog(self):
        # Launched as a menu launches it, on an X server of the test's own.
        with tempfile.TemporaryDirectory() as tmp:
            bin_dir = os.path.join(tmp, "bin")
            os.mkdir(bin_dir)
            saver = os.path.join(bin_dir, "velmora3d")
            shutil.copy(SAVER, saver)
            r, w = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-screen", "0", "800x600x24"],
                                    pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(w)
            try:
                with os.fdopen(r) as f:
                    display = ":" + f.readline().strip()
                env = private_env(os.path.join(tmp, "run"), tmp)
                os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
                env.update(DISPLAY=display, HOME=tmp, PATH=bin_dir + ":/usr/bin:/bin")
                env.pop("WAYLAND_DISPLAY", None)
                # The program keeps what it inherits open: a file, not a pipe to wait on.
                with open(os.path.join(tmp, "launch.log"), "w+") as log:
                    p = subprocess.run(["gio", "launch", os.path.join(SOURCE, "dist", "velmora3d-settings.desktop")],
                                       env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log, timeout=60)
                    log.seek(0)
                    self.assertEqual(p.returncode, 0, log.read())
                pids = wait_for(lambda: running(saver), 30, 0.05)
                self.assertEqual(len(pids), 1, "the entry must start velmora3d")
                with open("/proc/%d/cmdline" % pids[0], "rb") as f:
                    self.assertEqual(f.read().split(b"\0")[1:], [b"/c", b""])
                find = lambda: run("xdotool", "search", "--name", "^Velmora 3D Screensaver$", env=env).stdout.split()
                self.assertTrue(wait_for(find, 30, 0.2), "no settings dialog on the screen")
                # SIGTERM closes the dialog as Cancel does: nothing written.
                os.kill(pids[0], signal.SIGTERM)
                self.assertTrue(wait_for(lambda: not running(saver), 10, 0.05))
                self.assertFalse(os.path.exists(os.path.join(tmp, "config", "velmora")), "the dialog wrote settings")
            finally:
                for pid in running(saver):
                    os.kill(pid, signal.SIGKILL)
                xvfb.terminate()
                xvfb.wait(10)

    def test_appstream_metainfo_is_valid_and_matches_the_release(self):
        p = run("appstreamcli", "validate", "--no-net", METAINFO)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        root = ET.parse(METAINFO).getroot()
        self.assertEqual(os.path.basename(METAINFO), root.find("id").text + ".metainfo.xml")
        version = re.search(r"project\(Velmora3D VERSION ([0-9.]+)", read("CMakeLists.txt")).group(1)
        changelog = re.match(r"velmora3d \(([^)]+)\)", read("debian", "changelog")).group(1)
        release = root.find("releases/release").get("version")
        self.assertEqual((release, changelog), (version, version))
        launchable = root.find("launchable").text
        self.assertTrue(os.path.exists(os.path.join(SOURCE, "dist", launchable)), launchable)
        self.assertIn("install(FILES %s " % launchable, read("dist", "CMakeLists.txt"))
        self.assertIn("install(FILES %s " % os.path.basename(METAINFO), read("dist", "CMakeLists.txt"))
        # Each screenshot is a committed picture of that size (published under the same name).
        shots = root.findall("screenshots/screenshot/image")
        self.assertEqual(len(shots), 2)
        for image in shots:
            path = os.path.join(SOURCE, "docs", "screenshots", image.text.rsplit("/", 1)[1])
            self.assertEqual(jpeg_size(path), (int(image.get("width")), int(image.get("height"))), path)


class Documentation(unittest.TestCase):
    def test_manual_and_readme_name_every_flag_and_setting(self):
        flags, keys = program_flags(), settings_keys()
        self.assertGreater(len(flags), 20)
        self.assertIn(("Main", "Monitors"), keys)
        manual, readme = manual_text(), read("README.md")
        for flag in flags:
            with self.subTest(flag):
                self.assertRegex(manual, r"(?<![\w-])%s(?![\w-])" % re.escape(flag), "man page")
                # A row of the README's table of flags.
                self.assertRegex(readme, r"\n\|[^\n]*`%s[` ]" % re.escape(flag), "README table")
        for section, key in keys:
            with self.subTest(key):
                self.assertIn(key, manual)
                self.assertRegex(readme, r"\n\|[^\n]*`%s`" % key)
        for mode in ("/s", "/c", "/p", "/a"):
            self.assertRegex(manual, r"\n\.BI? %s\b" % mode)
            self.assertRegex(readme, r"\n\|[^\n]*`%s[` ]" % mode)

    def test_manual_renders_without_warnings(self):
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", HOME=tmp)
            p = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                                os.path.join(SOURCE, "dist", "velmora3d.6")], capture_output=True, text=True,
                               env=env, timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stderr, "")

    def test_no_recipe_holds_swayidle_behind_the_show(self):
        # With -w, swayidle waits for each command: the show must then run in the background.
        for name, text in (("README.md", read("README.md")), ("velmora3d.6", manual_text())):
            for line in text.splitlines():
                if "swayidle" in line and "velmora3d /s" in line and re.search(r"(?<![\w-])-w\b", line):
                    self.assertRegex(line, r"velmora3d /s[^'\"]*&\s*['\"]", "%s: %s" % (name, line))


if __name__ == "__main__":
    run_tests()
