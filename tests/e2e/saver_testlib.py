# SPDX-License-Identifier: MIT
"""Helpers shared by the saver's end-to-end and fault tests."""
import atexit
import ctypes
import os
import pwd
import shutil
import shlex
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

FAKED_CLOCK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "faked_clock.sh")


def faked_clock(command, env, when=None):
    """command and env for running command with its wall clock starting at when ("YYYY-MM-DD
    HH:MM:SS" UTC), by default at VELMORA_TEST_TIME when that is set (scripts/test can run the
    suite at any hour so): tests/faked_clock.sh fakes the clock of that program only."""
    when = when or os.environ.get("VELMORA_TEST_TIME")
    if not when:
        return list(command), env
    return ["sh", FAKED_CLOCK] + list(command), dict(env, VELMORA_TEST_TIME=when)


_wrappers = None


def program_under_test(path, folder=None, when=None):
    """path, or with VELMORA_TEST_TIME set (or when given) a script named like it (in folder, or
    in a folder of this run's) that runs it with the faked clock whatever environment it gets;
    exec keeps the process id and name. Other users can run it (tests run the program as users
    of their own)."""
    global _wrappers
    when = when or os.environ.get("VELMORA_TEST_TIME")
    if not path or not when:
        return path
    if folder is None:
        if _wrappers is None:
            _wrappers = tempfile.mkdtemp(prefix="velmora-clock-")
            os.chmod(_wrappers, 0o755)
            atexit.register(shutil.rmtree, _wrappers, True)
        folder = os.path.join(_wrappers, str(len(os.listdir(_wrappers))))
        os.mkdir(folder)
        os.chmod(folder, 0o755)
    clock = os.path.join(folder, "faked_clock.sh")
    shutil.copy(FAKED_CLOCK, clock)
    os.chmod(clock, 0o755)
    wrapper = os.path.join(folder, os.path.basename(path))
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\nVELMORA_TEST_TIME='%s' exec %s %s \"$@\"\n" % (when, shlex.quote(clock), shlex.quote(path)))
    os.chmod(wrapper, 0o755)
    return wrapper


def private_env(runtime_dir, root):
    """The environment with a runtime folder (so the single-instance lock is the test's own),
    a configuration folder and both registry files of the test's own."""
    env = dict(os.environ)
    env["XDG_RUNTIME_DIR"] = runtime_dir
    env["XDG_CONFIG_HOME"] = os.path.join(root, "config")
    env["VELMORA_REGISTRY_HKLM"] = os.path.join(root, "hklm")
    env["VELMORA_REGISTRY_HKCU"] = os.path.join(root, "hkcu")
    return env


def system_user(name):
    """An unprivileged system user for programs a test runs as someone else (some refuse root),
    made when missing; needs root and useradd."""
    try:
        return pwd.getpwnam(name)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name],
                       check=True, capture_output=True)
        return pwd.getpwnam(name)


def end_processes(procs):
    """Kills what a test left running and closes its pipes."""
    for p in procs:
        if p.poll() is None:
            p.kill()
            p.wait()
        for pipe in (p.stdin, p.stdout, p.stderr):
            if pipe:
                pipe.close()
        for path in getattr(p, "left_files", ()):  # what a killed X server could not remove
            if os.path.lexists(path):
                os.unlink(path)


def start_xvfb(*server_args, env=None):
    """Xvfb on a display number that no lock file or socket claims: (process, display). Never
    -displayfd: that server writes no lock file, so an "xvfb-run -a" started meanwhile takes the
    same number, and the first of the two to end removes the other's socket (seen as a saver
    window never found after a benchmark's server ended)."""
    first = 100 + os.getpid() % 400
    for n in list(range(first, 600)) + list(range(100, first)):
        lock, socket = "/tmp/.X%d-lock" % n, "/tmp/.X11-unix/X%d" % n
        if os.path.lexists(lock) or os.path.lexists(socket):
            continue
        xvfb = subprocess.Popen(["Xvfb", ":%d" % n, *server_args], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 30
        while xvfb.poll() is None and not os.path.exists(socket) and time.monotonic() < end:
            time.sleep(0.02)
        if xvfb.poll() is None and os.path.exists(socket):
            xvfb.left_files = (lock, socket)
            return xvfb, ":%d" % n
        if xvfb.poll() is None:
            xvfb.kill()
        xvfb.wait()  # another server took the number first
    raise RuntimeError("no free X display")


def terminate_processes(procs):
    """Asks what a test started to end, the last started first, and kills what will not."""
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def wait_exit(proc, seconds):
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


def stuck_report(proc):
    """What a saver that did not end was doing: its thread stacks and what it printed, for the failure message."""
    try:
        stacks = subprocess.run(["gdb", "-batch", "-p", str(proc.pid), "-ex", "thread apply all bt 15"],
                                capture_output=True, text=True, timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        stacks = "(no backtrace)"
    proc.kill()
    try:
        _, err = proc.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        err = b""
    if isinstance(err, bytes):
        err = err.decode(errors="replace")
    return "stderr:\n%s\nstacks:\n%s" % (err[-3000:], "\n".join(l for l in stacks.splitlines() if l.startswith(("#", "Thread")))[-6000:])


def read_png_rgb(path):
    """Rows of (r, g, b) bytes of the 8-bit RGB PNGs the recorder writes: (width, height, rows)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour == 2
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def skips_fail():
    """Whether a skipped test fails the run: in CI (the CI environment variable set), where a
    skip hides a missing tool, display or privilege."""
    return os.environ.get("CI", "") not in ("", "0", "false")


def passed(result):
    """Whether a unittest result passes, a skip counting as a failure in CI."""
    if result.skipped and skips_fail():
        for test, reason in result.skipped:
            print("FAIL (not run, and CI allows no skip): %s: %s" % (test, reason), file=sys.stderr)
        return False
    return result.wasSuccessful()


def run_tests():
    """unittest.main, with passed()'s rule for skips."""
    result = unittest.main(verbosity=2, exit=False).result
    sys.exit(0 if passed(result) else 1)


def adopt_orphans():
    """Makes this process the reaper of its descendants' orphans, so that end_descendants finds
    daemons a test's programs leave (a session bus's activated services outlive the bus)."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def descendants(pid=None):
    """Process ids below pid (this process by default), children first."""
    parents = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        parents.setdefault(int(stat[stat.rindex(")") + 2:].split()[1]), []).append(int(entry))
    found, queue = [], [pid or os.getpid()]
    while queue:
        for child in parents.get(queue.pop(0), []):
            found.append(child)
            queue.append(child)
    return found


def end_descendants(seconds=5):
    """Ends whatever still runs below this process: SIGTERM, then SIGKILL after seconds; reaps the
    adopted ones. Returns the command lines it found, for a report."""
    found = []
    for pid in descendants():
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
            if command:  # not a zombie
                found.append(command)
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    end = time.monotonic() + seconds
    while descendants() and time.monotonic() < end:
        reap_adopted()
        time.sleep(0.05)
    for pid in descendants():
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    while descendants() and time.monotonic() < end + seconds:
        reap_adopted()
        time.sleep(0.05)
    reap_adopted()
    return found


def reap_adopted():
    """Collects the ended processes this one adopted (and its own children: call it once they
    are waited for)."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def wait_for(check, seconds, step=0.01):
    """check()'s first true value within seconds, else its value at the end."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(step)
    return check()


def running(program):
    """Pids of the live processes that run the executable file program: a test's own copy, so
    that other runs of the same tests on the machine, even as the same user, are not counted. A
    dead one whose parent has not reaped it yet counts as ended."""
    program = os.path.realpath(program)
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink("/proc/%s/exe" % pid) != program:
                continue
            with open("/proc/%s/stat" % pid) as f:
                stat = f.read()
        except OSError:
            continue
        if stat[stat.rindex(")") + 2] not in "ZX":
            found.append(int(pid))
    return found


def lum(rows, x, y):
    r = rows[y]
    return (r[3 * x] + r[3 * x + 1] + r[3 * x + 2]) // 3


def globe_in_picture(w, h, rows):
    """Whether the picture shows the globe in its centre: the column through the centre is
    globe (never pure black, even on the night side) from the middle up to most of the globe's
    radius, and the sky (pure black but for stars) lies above its top, with the top edge the
    same height left and right of the centre column. Returns (ok, why)."""
    cx, cy = w // 2, h // 2
    # The globe's top on the centre column: the first of eight sky pixels in a row, going up.
    top, run = None, 0
    for y in range(cy, -1, -1):
        run = run + 1 if lum(rows, cx, y) == 0 else 0
        if run == 8:
            top = y + 8
            break
    if top is None:
        return False, "no sky above the centre"
    radius = cy - top
    if radius < h // 8:
        return False, "globe too small or not at the centre (top at %d of %d)" % (top, h)

    def top_at(x):
        for y in range(top - radius // 4, cy):
            if lum(rows, x, y) > 0 and all(lum(rows, x, y + k) > 0 for k in range(1, 6)):
                return y
        return None

    # A circle centred on the picture has its edge at the same height on both sides.
    off = radius // 2
    left, right = top_at(cx - off), top_at(cx + off)
    if left is None or right is None or abs(left - right) > max(4, radius // 20):
        return False, "edge heights %s and %s at %d px either side of the centre" % (left, right, off)
    return True, "globe radius %d, top %d" % (radius, top)


def soft_edge_share(w, h, rows, x0=0, y0=0):
    """How smooth the top of the limb of the globe centred in the w x h part at (x0, y0) is
    (the HUD's texts and callouts keep to the sides and the bottom): along the columns of the
    middle third, from the centre up to the sky (three black pixels), the share of edges whose
    last globe pixel has under 60 % of the light of the one below it, a pixel the edge only
    partly covers. A hard edge keeps its light to the last pixel. Returns (share, edges
    counted); only lit edges count."""
    cx, cy = x0 + w // 2, y0 + h // 2
    soft = edges = 0
    for x in range(cx - w // 6, cx + w // 6):
        y, dark = cy, 0
        while y > y0 + 2 and dark < 3:
            y -= 1
            dark = dark + 1 if lum(rows, x, y) == 0 else 0
        if dark < 3:
            continue
        inner = lum(rows, x, y + 4)
        if inner >= 24:
            edges += 1
            soft += lum(rows, x, y + 3) * 10 < inner * 6
    return (soft / edges if edges else 0.0), edges
