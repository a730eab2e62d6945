# SPDX-License-Identifier: MIT
"""The Debian package: lintian-clean, Depends taken from the program's links, manager entries the
managers accept, and an install into a bare root that removes cleanly."""
import glob
import os
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from saver_testlib import run_tests

BUILD = os.environ.get("VELMORA_BUILD_DIR", os.getcwd())
SOURCE = os.environ.get("VELMORA_SOURCE_DIR")
SAVER = os.environ.get("VELMORA3D")
SANITIZED = os.environ.get("VELMORA_SANITIZED") == "1"


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kw)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        p = run("cpack", "-G", "DEB", "-B", cls.tmp.name, cwd=BUILD)
        assert p.returncode == 0, p.stdout + p.stderr
        debs = glob.glob(os.path.join(cls.tmp.name, "*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    # The sanitizer build is neither hardened nor meant for shipping: no lint of its package.
    if not SANITIZED:
        def test_lintian_reports_no_errors_or_warnings(self):
            # lintian leaves a temporary file behind: in the test's own folder, which goes.
            p = run("lintian", "--fail-on", "error,warning", "--show-overrides", self.deb,
                    env=dict(os.environ, TMPDIR=self.tmp.name))
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            bad = [l for l in p.stdout.splitlines() if l.startswith(("E:", "W:"))]
            self.assertEqual(bad, [], p.stdout)

    def test_control_fields(self):
        depends = [d.strip() for d in self.field("Depends").split(",")]
        names = {d.split()[0] for d in depends}
        # Generated from the program's links: each library it loads at start names its package.
        for package in ("libopengl0", "libglx0", "libegl1", "libx11-6", "libgtk-3-0", "libjpeg62-turbo", "libc6"):
            self.assertIn(package, names, depends)
        description = self.field("Description").splitlines()
        self.assertGreater(len(description), 3, "a long description follows the summary")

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
                                 "--no-flash", "--burn-in-care"})
        for a in args:
            p = run(SAVER, *a.split(), "--help")
            self.assertEqual(p.returncode, 0, "%s: %s" % (a, p.stderr))

    def test_desktop_entry_is_valid_and_found_by_the_managers(self):
        path = os.path.join(SOURCE, "dist", "velmora3d.desktop")
        p = run("desktop-file-validate", path)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertNotIn("error", p.stdout + p.stderr)
        self.assertNotIn("warning", p.stdout + p.stderr)
        with open(path) as f:
            keys = dict(l.strip().split("=", 1) for l in f if "=" in l)
        self.assertNotIn("NoDisplay", keys)
        self.assertEqual(keys["OnlyShowIn"], "MATE;XFCE;")
        self.assertEqual(keys["Exec"], "velmora3d --root")

    def test_copyright_generator_refuses_incomplete_credits(self):
        cases = {
            "no licence line": "== a.jpg ==\nCopyright: 2026 Someone\nText.\n",
            "licence without text": "== a.jpg ==\nCopyright: 2026 Someone\nLicense: Unknown-9\nText.\n",
            "no sections": "Just prose.\n",
        }
        with tempfile.TemporaryDirectory() as tmp:
            for name, credits in cases.items():
                path, out = os.path.join(tmp, "CREDITS"), os.path.join(tmp, "copyright")
                with open(path, "w") as f:
                    f.write(credits)
                p = run("python3", os.path.join(SOURCE, "dist", "debian_copyright.py"), path,
                        os.path.join(SOURCE, "dist", "licenses"), out, "N", "C <c@example>", "2026 C", "CC0-1.0")
                self.assertNotEqual(p.returncode, 0, name)
                self.assertIn("debian_copyright.py:", p.stderr, name)
                self.assertFalse(os.path.exists(out), name)

    def test_deb_installs_and_removes_cleanly(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "root")
            for d in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"):
                os.makedirs(os.path.join(root, d))
            open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
            # A bare root has none of the libraries: the fresh-root test installs them with apt.
            p = run("dpkg", "--root", root, "--force-depends", "--force-not-root", "--log=/dev/null", "-i", self.deb)
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            for path in ("usr/bin/velmora3d", "usr/libexec/xscreensaver/velmora3d",
                         "usr/share/xscreensaver/config/velmora3d.xml",
                         "usr/share/applications/screensavers/velmora3d.desktop",
                         "usr/share/icons/hicolor/256x256/apps/velmora3d.png", "usr/share/man/man6/velmora3d.6.gz",
                         "usr/share/doc/velmora3d/copyright", "usr/share/doc/velmora3d/changelog.gz"):
                self.assertTrue(os.path.lexists(os.path.join(root, path)), path)
            self.assertEqual(os.path.realpath(os.path.join(root, "usr/libexec/xscreensaver/velmora3d")),
                             os.path.realpath(os.path.join(root, "usr/bin/velmora3d")))
            with open(os.path.join(root, "usr/share/doc/velmora3d/copyright")) as f:
                copyright = f.read()
            self.assertTrue(copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
            for licence in ("BSD-3-Clause", "OFL-1.1", "CC0-1.0", "public-domain"):
                self.assertIn("\nLicense: %s\n" % licence, copyright)
            with open(os.path.join(SOURCE, "assets", "CREDITS")) as f:
                credited = [l.split()[1].rstrip(",") for l in f if l.startswith("== ")]
            for path in credited:
                self.assertIn("\nFiles: %s" % path, copyright)
            p = run("dpkg", "--root", root, "--force-depends", "--log=/dev/null", "--purge", "velmora3d")
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            left = [os.path.relpath(os.path.join(r, f), root) for r, _, fs in os.walk(root) for f in fs]
            left = [f for f in left if not f.startswith("var/lib/dpkg/")]
            self.assertEqual(left, [])
            dirs = [os.path.relpath(r, root) for r, _, _ in os.walk(root)]
            self.assertFalse([d for d in dirs if d.startswith("usr")], dirs)


if __name__ == "__main__":
    run_tests()
