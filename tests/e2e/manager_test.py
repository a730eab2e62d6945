# SPDX-License-Identifier: MIT
"""velmora3d under the real screen-saver managers: XScreenSaver's daemon and the MATE screen saver,
each started here as an unprivileged user (the daemon runs no hack as root) on a private X server."""
import os
import pwd
import secrets
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from saver_testlib import (start_xvfb, adopt_orphans, descendants, end_descendants, program_under_test, read_png_rgb,
                           run_tests, system_user, terminate_processes)

SAVER = os.environ.get("VELMORA3D")
SOURCE = os.environ.get("VELMORA_SOURCE_DIR")
USER = "velmora3d-test"
SHOTS = os.path.join(os.getcwd(), "manager-screenshots")
HACK_DIR = "/usr/libexec/xscreensaver"
# Ending is measured from the manager's command to the moment no process of ours runs (about
# 0.03 s alone, printed). The bound only tells a prompt end from a saver that waits out the
# manager's kill or never ends; a loaded machine may take a second or more. The sanitizer build
# renders several times slower, so the frame in flight takes longer to finish.
END_LIMIT = 8.0 if os.environ.get("VELMORA_SANITIZED") == "1" else 4.0


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=60, **kw)


def test_user():
    """The unprivileged user the managers run as: made once when the test runs as root, else ourselves."""
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid())
    return system_user(USER)


class PrivateX:
    """Xvfb on a free display that only holders of its cookie may use."""

    def __init__(self, folder, owner, size="1280x720"):
        cookie = secrets.token_hex(16)
        server_auth = os.path.join(folder, "server.auth")
        # The server takes every cookie in its file, whatever display it names.
        run("xauth", "-f", server_auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie)
        self.proc, self.display = start_xvfb("-auth", server_auth, "-nolisten", "tcp", "-noreset",
                                             "-screen", "0", size + "x24")
        self.auth = os.path.join(folder, "client.auth")
        run("xauth", "-f", self.auth, "add", self.display, "MIT-MAGIC-COOKIE-1", cookie)
        os.chown(self.auth, owner.pw_uid, owner.pw_gid)
        os.chmod(self.auth, 0o600)

    def env(self):
        return {"DISPLAY": self.display, "XAUTHORITY": self.auth}

    def screenshot(self, path):
        env = dict(os.environ, **self.env())
        subprocess.run(["import", "-window", "root", "-depth", "8", "-type", "TrueColor", "png24:" + path],
                       env=env, check=True, timeout=30, capture_output=True)
        return read_png_rgb(path)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def share_not_black(rows, x0, x1, y0, y1):
    """Share of pixels that are not black: the sky is black between its stars, and even the
    globe's night side is not."""
    lit, n = 0, 0
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            if max(row[3 * x:3 * x + 3]) > 1:
                lit += 1
            n += 1
    return lit / n


class Manager(unittest.TestCase):
    def setUp(self):
        self.user = test_user()
        self.tmp = tempfile.mkdtemp(prefix="velmora3d-manager-")
        os.chmod(self.tmp, 0o755)
        self.home = os.path.join(self.tmp, "home")
        self.bin = os.path.join(self.tmp, "bin")
        for d in (self.home, self.bin, os.path.join(self.tmp, "run")):
            os.makedirs(d, mode=0o700)
            os.chown(d, self.user.pw_uid, self.user.pw_gid)
        os.chmod(self.bin, 0o755)
        # A copy the user can run wherever the build folder lies; found by name, as the entries say.
        real = os.path.join(self.tmp, "real")
        os.makedirs(real, mode=0o755)
        shutil.copy(SAVER, os.path.join(real, "velmora3d"))
        if program_under_test(os.path.join(real, "velmora3d"), self.bin) == os.path.join(real, "velmora3d"):
            shutil.move(os.path.join(real, "velmora3d"), self.bin)
        self.x = PrivateX(self.tmp, self.user)
        self.procs = []
        os.makedirs(SHOTS, exist_ok=True)

    def tearDown(self):
        terminate_processes(self.procs)
        self.kill_savers()
        self.x.stop()
        # The session bus's activated services (dconf, the accessibility bus) outlive the
        # bus and would run on after the suite: they were adopted, and end here.
        left = end_descendants()
        if left:
            print("ended what the session left running: %s" % "; ".join(left), file=sys.stderr)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def user_env(self, **extra):
        env = {name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS") if name in os.environ}
        env.update({"PATH": self.bin + ":/usr/local/bin:/usr/bin:/bin", "HOME": self.home, "USER": self.user.pw_name,
               "LANG": "C.UTF-8", "XDG_RUNTIME_DIR": os.path.join(self.tmp, "run"),
               "XDG_CONFIG_HOME": os.path.join(self.home, ".config")})
        env.update(self.x.env())
        env.update(extra)
        return env

    def as_user(self, args, env):
        prefix = ["runuser", "-u", self.user.pw_name, "--"] if os.geteuid() == 0 else []
        return prefix + ["env", "-i"] + ["%s=%s" % kv for kv in env.items()] + list(args)

    def start_as_user(self, args, env, log):
        """Starts args as the user; with env None, args already say how."""
        out = open(os.path.join(self.tmp, log), "w")
        p = subprocess.Popen(self.as_user(args, env) if env is not None else args, stdout=out,
                             stderr=subprocess.STDOUT)
        out.close()
        self.procs.append(p)
        return p

    def log(self, name):
        with open(os.path.join(self.tmp, name), errors="replace") as f:
            return f.read()

    def savers(self):
        """This test's velmora3d processes that still run: a dead one whose manager has not
        reaped it yet counts as ended. Only those below this process count (it adopts the
        orphans): other runs on the machine use the same user."""
        found = []
        for pid in map(str, descendants()):
            try:
                if os.stat("/proc/" + pid).st_uid != self.user.pw_uid:
                    continue
                with open("/proc/%s/stat" % pid) as f:
                    stat = f.read()
            except OSError:
                continue
            name, state = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2]
            if name == "velmora3d" and state not in "ZX":
                found.append(int(pid))
        return found

    def kill_savers(self):
        for pid in self.savers():
            try:
                os.kill(pid, 9)
            except ProcessLookupError:
                pass

    def wait_for(self, check, seconds, step=0.01):
        end = time.time() + seconds
        while time.time() < end:
            value = check()
            if value:
                return value
            time.sleep(step)
        return check()

    def check_globe_drawn(self, name):
        """Waits for the show in the manager's full-screen window and keeps the screenshot."""
        path = os.path.join(SHOTS, name)
        globe = sky = 0.0

        def drawn():
            nonlocal globe, sky
            _, _, rows = self.x.screenshot(path)
            # The globe fills the middle of the 1280x720 screen at any hour; the corner is sky.
            globe, sky = share_not_black(rows, 560, 720, 280, 440), share_not_black(rows, 20, 220, 20, 160)
            return globe > 0.9 and sky < 0.05

        self.assertTrue(self.wait_for(drawn, 30, 0.5),
                        "no globe in %s (not black: %.2f in the middle, %.2f in the corner)" % (path, globe, sky))

    def end_and_time(self, command, env):
        """Runs the manager's command that ends the show; seconds until no velmora3d is left."""
        started = time.time()
        p = run(*self.as_user(command, env))
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        gone = self.wait_for(lambda: not self.savers(), 5, 0.005)
        took = time.time() - started
        self.assertTrue(gone, "%s left velmora3d running" % command)
        return took


@unittest.skipUnless(shutil.which("xscreensaver"), "needs XScreenSaver")
class XScreenSaverDaemon(Manager):
    def test_select_runs_it_in_the_daemon_window_and_deactivate_ends_it(self):
        with open(os.path.join(self.home, ".xscreensaver"), "w") as f:
            # The programs line is the one the README and the manual tell users to add. The daemon
            # runs hacks at nice 10 by default, which on a machine busy with builds stretches the
            # last frame the hack finishes after the signal (0.2-0.5 s to end at a load of 13,
            # 0.1 s at normal priority): the ending is timed at normal priority.
            f.write('mode: one\nselected: 0\ntimeout: 1:00:00\nlock: False\nfade: False\nunfade: False\n'
                    'splash: False\nnice: 0\nprograms: GL: "Velmora 3D"  velmora3d --root \\n\n')
        os.chown(os.path.join(self.home, ".xscreensaver"), self.user.pw_uid, self.user.pw_gid)
        env = self.user_env()
        self.start_as_user(["xscreensaver", "--no-splash", "--verbose"], env, "daemon.log")
        up = self.wait_for(lambda: run(*self.as_user(["xscreensaver-command", "-time"], env)).returncode == 0, 20, 0.2)
        self.assertTrue(up, self.log("daemon.log"))

        started = time.time()
        p = run(*self.as_user(["xscreensaver-command", "-select", "1"], env))
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertTrue(self.wait_for(self.savers, 10), "no velmora3d started: " + self.log("daemon.log"))
        print("xscreensaver: velmora3d running %.2f s after -select" % (time.time() - started), file=sys.stderr)
        self.check_globe_drawn("xscreensaver-select.png")
        first = self.savers()
        self.assertEqual(len(first), 1, "one screen, one hack")

        # Cycling ends the hack while the daemon's helper stays to see how it ended.
        p = run(*self.as_user(["xscreensaver-command", "-cycle"], env))
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertTrue(self.wait_for(lambda: self.savers() and self.savers() != first, 10), "no new hack")
        # The new one is timed once its show runs, not while it starts.
        self.check_globe_drawn("xscreensaver-cycle.png")
        ended = [l for l in self.log("daemon.log").splitlines() if "pid %d" % first[0] in l]
        self.assertFalse([l for l in ended if "abnormally" in l],
                         "the daemon must see the hack end by its signal:\n" + "\n".join(ended))

        took = self.end_and_time(["xscreensaver-command", "-deactivate"], env)
        print("xscreensaver: velmora3d gone %.3f s after -deactivate" % took, file=sys.stderr)
        self.assertLess(took, END_LIMIT)


@unittest.skipUnless(shutil.which("mate-screensaver") and os.geteuid() == 0,
                     "needs the MATE screen saver, and root for a mount of its own")
class MateScreenSaver(Manager):
    def test_finds_the_entry_runs_it_and_ends_it(self):
        # The installed entry, unchanged, in a data folder of the user's own.
        share = os.path.join(self.tmp, "share")
        os.makedirs(os.path.join(share, "applications", "screensavers"))
        shutil.copy(os.path.join(SOURCE, "dist", "velmora3d.desktop"),
                    os.path.join(share, "applications", "screensavers"))
        env = self.user_env(XDG_DATA_DIRS=share + ":/usr/local/share:/usr/share", XDG_CURRENT_DESKTOP="MATE")
        address = os.path.join(self.tmp, "run", "bus")
        # Its own session bus for the saver, its settings and its commands.
        script = ('echo "$DBUS_SESSION_BUS_ADDRESS" > %s.tmp && mv %s.tmp %s && '
                  "gsettings set org.mate.screensaver mode single && "
                  "gsettings set org.mate.screensaver themes \"['screensavers-velmora3d']\" && "
                  "gsettings set org.mate.screensaver lock-enabled false && "
                  "gsettings set org.mate.screensaver idle-activation-enabled false && "
                  "exec mate-screensaver --no-daemon --debug") % (address, address, address)
        # It runs only programs from the hack folders (as the package's link provides), never from
        # PATH: this run sees the program there through a mount of its own.
        hacks = os.path.join(self.tmp, "hacks")
        os.makedirs(hacks)
        # The package's own link, when the package is installed, gives way to the program under test.
        for name in os.listdir(HACK_DIR):
            if name != "velmora3d":
                os.symlink(os.path.join(HACK_DIR, name), os.path.join(hacks, name))
        os.symlink(os.path.join(self.bin, "velmora3d"), os.path.join(hacks, "velmora3d"))
        saver = self.as_user(["dbus-run-session", "--", "sh", "-c", script], env)
        self.start_as_user(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                            'mount --bind "$0" %s && exec "$@"' % HACK_DIR, hacks] + saver, None, "mate.log")
        self.assertTrue(self.wait_for(lambda: os.path.exists(address), 20, 0.1), self.log("mate.log"))
        with open(address) as f:
            env["DBUS_SESSION_BUS_ADDRESS"] = f.read().strip()
        query = lambda: run(*self.as_user(["mate-screensaver-command", "--query"], env)).returncode == 0
        self.assertTrue(self.wait_for(query, 20, 0.2), self.log("mate.log")[-3000:])

        started = time.time()
        p = run(*self.as_user(["mate-screensaver-command", "--activate"], env))
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertTrue(self.wait_for(self.savers, 10), "no velmora3d started:\n" + self.log("mate.log")[-3000:])
        print("mate-screensaver: velmora3d running %.2f s after --activate" % (time.time() - started),
              file=sys.stderr)
        self.check_globe_drawn("mate-screensaver-activate.png")

        took = self.end_and_time(["mate-screensaver-command", "--deactivate"], env)
        print("mate-screensaver: velmora3d gone %.3f s after --deactivate" % took, file=sys.stderr)
        self.assertLess(took, END_LIMIT)
        self.assertNotIn("Could not find information for theme", self.log("mate.log"))


if __name__ == "__main__":
    adopt_orphans()
    run_tests()
