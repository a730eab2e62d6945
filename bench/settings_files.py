#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Start-up with oversized settings and registry files: the wall time and peak memory of
recording one frame while the user's registry holds many key headers or many values under one
key, or the settings file is 16 MB of blank lines. A program that parses these linearly starts
in about the usual time (a registry beyond 100,000 keys is refused with a message); these
figures go into notes, not into timed tests.

    bench/settings_files.py build/velmora3d
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

REG_KEY = "SOFTWARE\\velmora\\Zuruzod"


def registry_with_headers(count, ini):
    lines = ["; velmora registry", ""]
    lines += ["[Software\\filler\\key%06d]" % i for i in range(count)]
    lines += ["[%s]" % REG_KEY, '"INIFile"="%s"' % ini]
    return ("\n".join(lines) + "\n").encode()


def registry_with_values(count, ini):
    lines = ["; velmora registry", "", "[%s]" % REG_KEY]
    lines += ['"Value%06d"="x"' % i for i in range(count)]
    lines.append('"INIFile"="%s"' % ini)
    return ("\n".join(lines) + "\n").encode()


def run(saver, root, hkcu, ini_bytes):
    ini = os.path.join(root, "Zuruzod.ini")
    with open(ini, "wb") as f:
        f.write(ini_bytes)
    with open(os.path.join(root, "hkcu"), "wb") as f:
        f.write(hkcu(ini))
    env = dict(os.environ, XDG_RUNTIME_DIR=root, XDG_CONFIG_HOME=os.path.join(root, "config"),
               VELMORA_REGISTRY_HKLM=os.path.join(root, "no-hklm"), VELMORA_REGISTRY_HKCU=os.path.join(root, "hkcu"))
    out = os.path.join(root, "frames")
    shutil.rmtree(out, ignore_errors=True)
    started = time.monotonic()
    p = subprocess.Popen([saver, "--record", out, "--size", "64x64", "--frames", "1"], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # wait4 gives this one child's peak, where RUSAGE_CHILDREN keeps the largest of all.
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return p.returncode, time.monotonic() - started, usage.ru_maxrss


def main():
    saver = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/velmora3d")
    small_ini = b"[Main]\nShowSeconds=20\n"
    cases = [
        ("plain files", lambda ini: registry_with_headers(0, ini), small_ini),
        ("registry: 99,999 key headers", lambda ini: registry_with_headers(99999, ini), small_ini),
        ("registry: 200,000 key headers", lambda ini: registry_with_headers(200000, ini), small_ini),
        ("registry: 50,000 values under one key", lambda ini: registry_with_values(50000, ini), small_ini),
        ("settings: 16 MB of blank lines", lambda ini: registry_with_headers(0, ini),
         b"[Main]\nShowSeconds=20\n" + b"\n" * ((16 << 20) - 64)),
    ]
    root = tempfile.mkdtemp(prefix="velmora-bench-")
    try:
        print("%-40s %6s %9s %12s" % ("case", "status", "seconds", "peak RSS MiB"))
        for name, hkcu, ini in cases:
            code, seconds, peak = run(saver, root, hkcu, ini)
            print("%-40s %6d %9.2f %12.0f" % (name, code, seconds, peak / 1024))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
