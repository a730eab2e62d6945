# SPDX-License-Identifier: MIT
"""What the fault tests of velmora3d share: the programs under test, a private environment per test, traces and
registry files. VELMORA_STALL_SECONDS sets the length of the stall (3 by default)."""
import hashlib
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

# What the program says when it finds neither a Wayland compositor nor an X display.
NO_DISPLAY = r"no X display|cannot open display"

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from saver_testlib import end_processes, private_env, start_xvfb as private_xvfb, program_under_test, system_user  # noqa: E402

SAVER_BINARY = os.environ.get("VELMORA3D")
SAVER = program_under_test(SAVER_BINARY)
SAVER_JUNK = program_under_test(os.environ.get("VELMORA3D_JUNK"))
HOSTWIN = os.environ.get("VELMORA_HOSTWIN")
STALL_SECONDS = float(os.environ.get("VELMORA_STALL_SECONDS", "3"))
REG_KEY = "SOFTWARE\\velmora\\Zuruzod"


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def read_trace(path):
    """The complete steps of a trace (a line still being written is left out)."""
    # One read: iterating over a growing file can return a line's head at the end of one
    # read and its tail as a "line" of its own from the next.
    with open(path, "rb") as f:
        lines = f.read().decode().split("\n")
    return [json.loads(line) for line in lines[:-1]]


def wait_for_steps(path, count, seconds=60):
    """Waits until the trace holds at least count complete steps."""
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path) and len(read_trace(path)) >= count:
            return True
        time.sleep(0.05)
    return False


def fault_user():
    """An unprivileged user of the fault tests' own, created when missing; None unless this runs
    as the superuser (CI does) with the tools to make one and to run as it."""
    if os.geteuid() != 0 or not shutil.which("useradd") or not shutil.which("setpriv"):
        return None
    return system_user("velmora-fault")


def as_user(user):
    """The command prefix that runs a program as the user, environment kept."""
    return ["setpriv", "--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid, "--clear-groups", "--"]


def start_xvfb(test, *extra):
    """A private Xvfb for the test; returns it and its display name."""
    xvfb, display = private_xvfb("-screen", "0", "640x480x24", "-nolisten", "tcp", *extra)
    test.procs.append(xvfb)
    return xvfb, display


def registry_text(values):
    """A registry file naming the settings file, as the saver writes it."""
    lines = ["; velmora registry", "", "[%s]" % REG_KEY]
    for name, value in values:
        lines.append('"%s"="%s"' % (name, value.replace("\\", "\\\\").replace('"', '\\"')))
    return ("\n".join(lines) + "\n").encode()


class Env(unittest.TestCase):
    """A private runtime folder, configuration folder and registry for every test."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-faults-")
        self.env = private_env(self.path("run"), self.tmp)
        os.makedirs(self.path("run"), mode=0o700)
        self.procs = []

    def tearDown(self):
        end_processes(self.procs)
        for root, dirs, _ in os.walk(self.tmp):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o700)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def write(self, rel, data, mode=None):
        p = self.path(rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)
        if mode is not None:
            os.chmod(p, mode)
        return p

    def start(self, *args, binary=None, env=None):
        """Starts the saver with its output in files, which never fill up and stall it."""
        n = len(self.procs)
        with open(self.path("out-%d" % n), "wb") as out, open(self.path("err-%d" % n), "wb") as err:
            p = subprocess.Popen([binary or SAVER, *args], env=env or self.env, cwd=self.tmp, stdout=out, stderr=err)
        p.err_path = self.path("err-%d" % n)
        self.procs.append(p)
        return p

    @staticmethod
    def stderr(proc):
        with open(proc.err_path, "rb") as f:
            return f.read().decode(errors="replace")

    def record(self, *args, binary=None, frames=3, size="320x240", every=1000, user=None):
        """Runs the offscreen recorder (as the user when given); returns its result and the
        trace's steps."""
        out, trace = self.path("frames"), self.path("trace.jsonl")
        shutil.rmtree(out, ignore_errors=True)
        p = subprocess.run([*(as_user(user) if user else []), binary or SAVER, "--record", out, "--size", size, "--frames", str(frames),
                            "--every", str(every), "--start-utc", "2026-06-21T13:44:00Z", "--trace", trace, *args],
                           env=self.env, cwd=self.tmp, capture_output=True, text=True, timeout=120)
        self.assertEqual(p.returncode, 0, p.stderr)
        return p, read_trace(trace)

    def assertDefaults(self, step, fps=False, seconds=10, orbit_rate=4):
        self.assertEqual(step["GLFPSText"]["visible"], fps)
        # The trace prints nine significant digits.
        self.assertAlmostEqual(step["ShowSeconds"], seconds, delta=seconds * 1e-8)
        self.assertAlmostEqual(step["OrbitRate"], orbit_rate, delta=orbit_rate * 1e-8)

    def snapshot(self, folder):
        """Every file under a folder with its content digest and modification time."""
        found = {}
        for root, _, files in os.walk(folder):
            for name in files:
                p = os.path.join(root, name)
                st = os.lstat(p)
                found[os.path.relpath(p, folder)] = (digest(p) if stat.S_ISREG(st.st_mode) else None, st.st_mtime_ns)
        return found
