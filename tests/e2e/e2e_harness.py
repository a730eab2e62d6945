# SPDX-License-Identifier: MIT
"""What the end-to-end tests of the saver's modes share: the program, its windows, their pixels, a private environment per test."""
import os
import subprocess
import tempfile
import time
import unittest

from saver_testlib import end_processes, private_env, program_under_test, stuck_report

SAVER = program_under_test(os.environ.get("VELMORA3D"))
HOSTWIN = os.environ.get("VELMORA_HOSTWIN")


def sh(*args, check=True, timeout=10, env=None):
    return subprocess.run(args, capture_output=True, text=True, check=check, timeout=timeout, env=env).stdout.strip()


def saver_windows():
    out = sh("xdotool", "search", "--onlyvisible", "--class", "Velmora3D", check=False)
    return [int(w) for w in out.split()]


def wait_for_window(seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        wins = saver_windows()
        if wins:
            return wins[0]
        time.sleep(0.1)
    return None


def geometry(win):
    info = sh("xwininfo", "-id", str(win))
    vals = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(key + ":"):
                vals[key] = int(line.split(":")[1])
    return vals


def brightness(rows, x0, x1, y0, y1):
    total, n = 0, 0
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            total += row[3 * x] + row[3 * x + 1] + row[3 * x + 2]
            n += 1
    return total / (3 * n)


class Env(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.env = private_env(self.tmp.name, self.tmp.name)
        self.procs = []

    def tearDown(self):
        end_processes(self.procs)
        self.tmp.cleanup()

    def settings_file(self, text=None, name="z.ini"):
        """A settings file in the test's folder that the user's registry names; written when
        text is given."""
        ini = os.path.join(self.tmp.name, name)
        if text is not None:
            with open(ini, "w") as f:
                f.write(text)
        with open(self.env["VELMORA_REGISTRY_HKCU"], "w") as f:
            f.write('[SOFTWARE\\velmora\\Zuruzod]\n"INIFile"="%s"\n' % ini)
        return ini

    def start(self, *args):
        p = subprocess.Popen([SAVER, *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(p)
        return p

    def window_of(self, p):
        """The saver's window, once visible; else the failure says whether it ended (and why) or
        where it hangs."""
        win = wait_for_window()
        if win is None:
            if p.poll() is None:
                self.fail("no saver window appeared; the saver still runs:\n" + stuck_report(p))
            self.fail("no saver window appeared; the saver ended with %s: %s"
                      % (p.returncode, p.stderr.read().decode(errors="replace")[-2000:]))
        return win
