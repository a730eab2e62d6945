# SPDX-License-Identifier: MIT
"""Helpers shared by the saver's end-to-end and fault tests."""
import os
import pwd
import struct
import subprocess
import zlib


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
