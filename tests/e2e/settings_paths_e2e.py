# SPDX-License-Identifier: MIT
"""Where the settings go when the administrator runs the dialog of a program installed in a system
folder, and what an ordinary user finds afterwards. The program is placed in /usr/local/games
inside a private mount namespace (a folder of the test's bound there), so the machine's real /usr
is never written; both registry files and every home folder are the test's own."""
import json
import os
import pwd
import shutil
import subprocess
import tempfile
import time
import unittest

from saver_testlib import end_processes, run_tests, wait_exit

SAVER = os.environ.get("VELMORA3D")
SYSTEM_FOLDER = "/usr/local/games"
TITLE = "Velmora 3D Screensaver"
KEY = "SOFTWARE\\velmora\\Zuruzod"


def sh(*args, check=False, timeout=10):
    return subprocess.run(args, capture_output=True, text=True, check=check, timeout=timeout).stdout.strip()


def visible_windows():
    return sh("xdotool", "search", "--onlyvisible", "--name", TITLE).split()


def wait_until(predicate, seconds):
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


def registry_text(lines):
    return "".join('[%s]\n"INIFile"="%s"\n' % (KEY, v) for v in lines)


def stored_path(path):
    """The INIFile value a registry file holds, or None."""
    if not os.path.exists(path):
        return None
    with open(path) as f:
        for line in f:
            if line.lower().startswith('"inifile"='):
                return line.split("=", 1)[1].strip().strip('"')
    return None


class Person:
    """Someone who runs the program: a home with a configuration folder and a registry file of
    their own; uid None is the administrator (this test's root)."""

    def __init__(self, root, name, uid=None, gid=None):
        self.home = os.path.join(root, name)
        self.config = os.path.join(self.home, "config")
        self.hkcu = os.path.join(self.home, "hkcu")
        self.uid, self.gid = uid, gid
        os.makedirs(self.home)
        if uid is not None:
            os.chown(self.home, uid, gid)
        # The X server's cookie, readable by this person.
        self.xauthority = None
        if os.environ.get("XAUTHORITY") and os.path.exists(os.environ["XAUTHORITY"]):
            self.xauthority = os.path.join(self.home, "Xauthority")
            shutil.copy(os.environ["XAUTHORITY"], self.xauthority)
            if uid is not None:
                os.chown(self.xauthority, uid, gid)

    @property
    def own_ini(self):
        return os.path.join(self.config, "velmora", "Zuruzod.ini")

    def write(self, path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        if self.uid is not None:
            for p in (path, os.path.dirname(path)):
                os.chown(p, self.uid, self.gid)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class SystemFolderInstall(unittest.TestCase):
    def setUp(self):
        self.assertEqual(os.geteuid(), 0, "these runs play the administrator: run the tests as root")
        self.assertTrue(os.path.isdir(SYSTEM_FOLDER), SYSTEM_FOLDER + " is part of every Debian system")
        self.tmp = tempfile.TemporaryDirectory()
        os.chmod(self.tmp.name, 0o755)  # the ordinary user reaches their home inside it
        self.installed = os.path.join(self.tmp.name, "installed")  # what /usr/local/games shows
        os.makedirs(self.installed)
        shutil.copy(SAVER, os.path.join(self.installed, "velmora3d"))
        self.hklm = os.path.join(self.tmp.name, "etc-velmora-registry")
        self.root = Person(self.tmp.name, "root")
        self.procs = []

    def tearDown(self):
        end_processes(self.procs)
        self.tmp.cleanup()

    def user(self):
        # An account every Debian system has, so that nothing is added to the machine's users.
        pw = pwd.getpwnam("nobody")
        return Person(self.tmp.name, "ana", pw.pw_uid, pw.pw_gid)

    def start(self, person, *args):
        env = dict(os.environ)
        env.update(HOME=person.home, XDG_CONFIG_HOME=person.config, XDG_RUNTIME_DIR=person.home,
                   VELMORA_REGISTRY_HKLM=self.hklm, VELMORA_REGISTRY_HKCU=person.hkcu, NO_AT_BRIDGE="1")
        if person.xauthority:
            env["XAUTHORITY"] = person.xauthority
        program = os.path.join(SYSTEM_FOLDER, "velmora3d")
        run = [program, *args]
        if person.uid is not None:
            run = ["setpriv", "--reuid=%d" % person.uid, "--regid=%d" % person.gid, "--clear-groups", *run]
        # The bind mount exists only in the namespace of this one process tree.
        script = 'mount --bind "$0" %s && exec "$@"' % SYSTEM_FOLDER
        p = subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c", script, self.installed,
                              *run], env=env, cwd=person.home, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(p)
        return p

    def configure(self, person, *keys, notice=False):
        """Opens the dialog, presses the keys, answers the notice box when one is expected, and
        waits for the end."""
        p = self.start(person, "/c")
        wins = wait_until(visible_windows, 20)
        if not wins:
            p.kill()
            self.fail("the dialog did not appear: %s" % p.communicate()[1].decode(errors="replace"))
        sh("xdotool", "windowfocus", "--sync", wins[0])
        time.sleep(0.4)
        for k in keys:
            sh("xdotool", "key", k)
            time.sleep(0.15)
        if notice:
            boxes = wait_until(lambda: [w for w in visible_windows() if w != wins[0]], 10)
            self.assertTrue(boxes, "Save says where it saved")
            sh("xdotool", "windowfocus", "--sync", boxes[0])
            time.sleep(0.3)
            sh("xdotool", "key", "Return")
        rc = wait_exit(p, 10)
        self.assertEqual(rc, 0, p.stderr.read().decode(errors="replace") if rc is not None else "the dialog stayed")

    def orbit_speed(self, person):
        """The orbit speed the show takes from this person's settings."""
        out = os.path.join(person.home, "frames")
        p = self.start(person, "--record", out, "--size", "160x120", "--frames", "2", "--every", "2",
                       "--trace", os.path.join(person.home, "trace.jsonl"))
        rc = wait_exit(p, 60)
        self.assertEqual(rc, 0, p.stderr.read().decode(errors="replace"))
        with open(os.path.join(person.home, "trace.jsonl")) as f:
            return json.loads(f.readline())["OrbitSpeed"]

    def files_in(self, folder):
        return sorted(os.listdir(folder))

    def test_cancel_writes_nothing_and_save_stays_out_of_the_system_folder(self):
        self.configure(self.root, "Escape")
        self.assertEqual(self.files_in(self.installed), ["velmora3d"])
        self.assertFalse(os.path.exists(self.hklm), "Cancel stores no machine-wide path")
        self.assertFalse(os.path.exists(self.root.hkcu), "Cancel stores no path at all")
        self.assertFalse(os.path.exists(self.root.config), "Cancel makes no folder")

        self.configure(self.root, "space")  # Save
        self.assertEqual(self.files_in(self.installed), ["velmora3d"], "no settings file in the system folder")
        self.assertIsNone(stored_path(self.hklm), "no machine-wide path")
        self.assertEqual(stored_path(self.root.hkcu), self.root.own_ini)
        self.assertTrue(os.path.exists(self.root.own_ini))

    def test_a_users_settings_survive_the_administrators_runs(self):
        ana = self.user()
        ana.write(ana.own_ini, "[Main]\nCameraSpeed=3\n")
        ana.write(ana.hkcu, registry_text([ana.own_ini]))
        self.configure(self.root, "Escape")
        self.configure(self.root, "space")
        self.assertEqual(self.orbit_speed(ana), 12, "the user's own CameraSpeed 3")
        with open(ana.own_ini) as f:
            self.assertEqual(f.read(), "[Main]\nCameraSpeed=3\n")

    def test_a_machine_wide_path_in_the_system_folder_left_by_an_older_run_is_passed_over(self):
        # What an older version stored: the system folder's file, which no user may write.
        pinned = os.path.join(SYSTEM_FOLDER, "Zuruzod.ini")
        with open(os.path.join(self.installed, "Zuruzod.ini"), "w") as f:
            f.write("[Main]\nCameraSpeed=2\n")
        with open(self.hklm, "w") as f:
            f.write(registry_text([pinned]))
        ana = self.user()
        self.configure(ana, "space", notice=True)
        self.assertTrue(os.path.exists(ana.own_ini))
        self.assertEqual(os.stat(ana.own_ini).st_uid, ana.uid)
        self.assertEqual(stored_path(ana.hkcu), ana.own_ini)
        self.assertEqual(stored_path(self.hklm), pinned, "the administrator's value is not rewritten")
        self.configure(ana, "space")  # said once: the user's own path is found now
        self.assertEqual(self.orbit_speed(ana), 4, "the user's own settings, not the system folder's file")

    def test_a_vanished_folder_is_not_made_again(self):
        copy = os.path.join(self.root.home, "old-copy")
        self.root.write(self.root.hkcu, registry_text([os.path.join(copy, "Zuruzod.ini")]))
        self.configure(self.root, "space", notice=True)
        self.assertFalse(os.path.exists(copy), "the deleted folder stays deleted")
        self.assertTrue(os.path.exists(self.root.own_ini))
        self.assertEqual(stored_path(self.root.hkcu), self.root.own_ini)
        self.assertEqual(self.files_in(self.installed), ["velmora3d"])


if __name__ == "__main__":
    run_tests()
