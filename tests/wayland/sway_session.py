# SPDX-License-Identifier: MIT
"""A headless sway session for the Wayland tests: an unprivileged user of the test's own (sway
refuses to run as root), its own runtime folder, and the tools (grim, wtype, swaymsg) run as
that user."""
import json
import os
import shutil
import subprocess
import tempfile
import time

from saver_testlib import system_user  # the caller puts tests/e2e on the path

USER = "velmora-wl"

CONFIG = """\
output HEADLESS-1 resolution {width}x{height} position 0 0
output HEADLESS-2 resolution 800x600 position {width} 0
default_border none
focus_follows_mouse no
for_window [app_id="velmora3d"] floating enable, move position 40 40
"""


class SwaySession:
    """Starts sway as the test user; everything else runs as that user in the session's
    environment. Given a parent session, the sway runs nested in it: its outputs are windows of
    the parent, so closing one of those windows unplugs an output (headless outputs cannot be
    removed)."""

    def __init__(self, width=640, height=480, parent=None):
        self.parent = parent
        self.user = system_user(USER)
        self.root = tempfile.mkdtemp(prefix="velmora-wl-")
        os.chmod(self.root, 0o755)
        self.runtime = os.path.join(self.root, "run")
        os.mkdir(self.runtime, 0o700)
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home, 0o700)
        for d in (self.runtime, self.home):
            os.chown(d, self.user.pw_uid, self.user.pw_gid)
        self.config = os.path.join(self.root, "sway.conf")
        with open(self.config, "w") as f:
            f.write(CONFIG.format(width=width, height=height))
        os.chmod(self.config, 0o644)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "VELMORA_REGISTRY_HKLM": os.path.join(self.home, "hklm"),
            "VELMORA_REGISTRY_HKCU": os.path.join(self.home, "hkcu"),
            "LANG": "C.UTF-8",
        }
        # The sanitizer build's settings reach the programs under test.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.sway = None
        self.procs = []

    def start(self):
        env = dict(self.env, WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
        if self.parent:
            # The parent's runtime folder: the nested sway is one of its clients.
            os.rmdir(self.runtime)
            self.runtime = self.env["XDG_RUNTIME_DIR"] = self.parent.runtime
            env = dict(self.env, WLR_BACKENDS="wayland", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                       WAYLAND_DISPLAY=self.parent.env["WAYLAND_DISPLAY"])
        before = set(os.listdir(self.runtime))
        log = open(os.path.join(self.root, "sway.log"), "wb")
        self.sway = subprocess.Popen(self.command(["sway", "-c", self.config], env), stdout=log, stderr=log)
        log.close()
        end = time.time() + 20
        while time.time() < end:
            names = set(os.listdir(self.runtime)) - before
            sockets = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            if sockets and ipc:
                self.env["WAYLAND_DISPLAY"] = sockets[0]
                self.env["SWAYSOCK"] = os.path.join(self.runtime, ipc[0])
                if self.run("swaymsg", "-t", "get_version", check=False).returncode == 0:
                    return
            if self.sway.poll() is not None:
                break
            time.sleep(0.1)
        raise RuntimeError("sway did not start:\n" + self.log())

    def log(self):
        with open(os.path.join(self.root, "sway.log"), errors="replace") as f:
            return f.read()[-4000:]

    def command(self, args, env=None):
        """The command line that runs args as the test user in the session's environment.
        setpriv executes in place (runuser would stay as a parent), so the process started is the
        program itself and signals reach it."""
        e = dict(self.env, **(env or {}))
        return (["setpriv", "--reuid", str(self.user.pw_uid), "--regid", str(self.user.pw_gid), "--clear-groups",
                 "env", "-i"] + ["%s=%s" % kv for kv in e.items()] + list(args))

    def run(self, *args, check=True, timeout=20, env=None):
        return subprocess.run(self.command(args, env), capture_output=True, text=True, check=check, timeout=timeout)

    def spawn(self, *args, env=None):
        p = subprocess.Popen(self.command(args, env), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(p)
        return p

    def hold_keyboard(self):
        """A virtual keyboard that stays: the seat has none without input hardware, and one that
        comes and goes with each wtype races the client's wl_keyboard for the first keys."""
        self.spawn("wtype", "-s", "86400000")
        end = time.time() + 10
        while time.time() < end and '"keyboard"' not in self.run("swaymsg", "-t", "get_seats").stdout:
            time.sleep(0.1)

    def install(self, path):
        """A copy of a program the test user can run (the build tree may not be readable to it)."""
        dest = os.path.join(self.root, os.path.basename(path))
        shutil.copy(path, dest)
        os.chmod(dest, 0o755)
        return dest

    def swaymsg(self, *args):
        return self.run("swaymsg", *args).stdout

    def outputs(self):
        return json.loads(self.run("swaymsg", "-r", "-t", "get_outputs").stdout)

    def window_rect(self, app_id):
        """The rectangle of the visible window with that app id, or None."""
        def find(tree):
            if tree.get("app_id") == app_id and tree.get("visible"):
                return tree["rect"]
            for child in tree.get("nodes", []) + tree.get("floating_nodes", []):
                found = find(child)
                if found:
                    return found
            return None
        return find(json.loads(self.run("swaymsg", "-t", "get_tree").stdout))

    def screenshot(self, name, output=None):
        path = os.path.join(self.home, name)
        args = ["grim"] + (["-o", output] if output else []) + [path]
        self.run(*args)
        keep = os.environ.get("VELMORA_SHOT_DIR")  # screenshots kept for a look after the run
        if keep:
            os.makedirs(keep, exist_ok=True)
            shutil.copy(path, os.path.join(keep, name))
        return path

    @classmethod
    def two_outputs(cls, width=1024, height=768):
        """A started session with HEADLESS-1 (width x height) and HEADLESS-2 (800x600 to its
        right)."""
        session = cls(width, height)
        session.start()
        session.swaymsg("create_output")
        return session

    def stop(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.wait()
            for pipe in (p.stdout, p.stderr):
                if pipe:
                    pipe.close()
        if self.sway and self.sway.poll() is None:
            self.sway.terminate()
            try:
                self.sway.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.sway.kill()
                self.sway.wait()
        shutil.rmtree(self.root, ignore_errors=True)
