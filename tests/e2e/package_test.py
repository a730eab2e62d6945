"""The Debian package installs into a clean root, carries a valid manager config, and removes cleanly."""
import glob
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

BUILD = os.environ.get("VELMORA_BUILD_DIR", os.getcwd())
SOURCE = os.environ.get("VELMORA_SOURCE_DIR")


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kw)


class Package(unittest.TestCase):
    def test_manager_config_parses(self):
        root = ET.parse(os.path.join(SOURCE, "dist", "velmora3d.xml")).getroot()
        self.assertEqual(root.tag, "screensaver")
        self.assertEqual(root.get("name"), "velmora3d")
        self.assertEqual(root.find("command").get("arg"), "--root")
        self.assertEqual(root.find("number").get("arg"), "--seconds-per-site %")
        options = [o.get("arg-set") for o in root.find("select")]
        self.assertEqual(options, ["--camera-speed 1", "--camera-speed 2", "--camera-speed 3"])
        self.assertEqual(root.find("boolean").get("arg-set"), "--fps")
        self.assertTrue(root.find("_description").text.strip())
        with open(os.path.join(SOURCE, "dist", "velmora3d.desktop")) as f:
            entry = f.read()
        self.assertIn("[Desktop Entry]", entry)
        self.assertIn("Exec=velmora3d --root", entry)

    def test_deb_installs_and_removes_cleanly(self):
        with tempfile.TemporaryDirectory() as tmp:
            p = run("cpack", "-G", "DEB", "-B", tmp, cwd=BUILD)
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            debs = glob.glob(os.path.join(tmp, "*.deb"))
            self.assertEqual(len(debs), 1)
            root = os.path.join(tmp, "root")
            for d in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"):
                os.makedirs(os.path.join(root, d))
            open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
            before = set(os.path.relpath(os.path.join(r, f), root)
                         for r, _, fs in os.walk(root) for f in fs)
            # A bare root has none of the libraries; they are checked by dpkg on real systems.
            p = run("dpkg", "--root", root, "--force-depends", "--force-not-root", "--log=/dev/null", "-i", debs[0])
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            for path in ("usr/bin/velmora3d", "usr/libexec/xscreensaver/velmora3d",
                         "usr/share/xscreensaver/config/velmora3d.xml",
                         "usr/share/applications/screensavers/velmora3d.desktop",
                         "usr/share/icons/hicolor/256x256/apps/velmora3d.png", "usr/share/man/man6/velmora3d.6"):
                self.assertTrue(os.path.lexists(os.path.join(root, path)), path)
            self.assertEqual(os.path.realpath(os.path.join(root, "usr/libexec/xscreensaver/velmora3d")),
                             os.path.realpath(os.path.join(root, "usr/bin/velmora3d")))
            p = run("dpkg", "--root", root, "--force-depends", "--log=/dev/null", "--purge", "velmora3d")
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            left = [os.path.relpath(os.path.join(r, f), root) for r, _, fs in os.walk(root) for f in fs]
            left = [f for f in left if not f.startswith("var/lib/dpkg/")]
            self.assertEqual(left, [])
            dirs = [os.path.relpath(r, root) for r, _, _ in os.walk(root)]
            self.assertFalse([d for d in dirs if d.startswith("usr")], dirs)


if __name__ == "__main__":
    unittest.main(verbosity=2)
