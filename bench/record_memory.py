#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Peak memory of velmora3d --record over 1000 frames at 1920x1080, with pictures read back
every frame, every 30 and only at the end (--every 1, 30 and 1000).

Frames that are drawn and not read back can pile up in the GL driver: memory must stay flat
whatever --every is. Peak resident memory of each run comes from the kernel (ru_maxrss of the
finished child). Writes bench/results/<date>-record-memory.json unless --no-save.
"""
import argparse
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from report import machine_info, result_path

EVERY = (1000, 30, 1)


def run(binary, every, frames, size, scratch, env):
    out = os.path.join(scratch, "frames-%d" % every)
    started = time.monotonic()
    p = subprocess.Popen([binary, "--record", out, "--size", size, "--frames", str(frames), "--every", str(every),
                          "--start-utc", "2024-03-20T12:00:00Z"], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    seconds = time.monotonic() - started
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    shutil.rmtree(out, ignore_errors=True)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("--every %d failed: %s" % (every, err))
    return {"every": every, "peak_mib": usage.ru_maxrss / 1024, "seconds": seconds, "load": os.getloadavg()[0]}


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ours", required=True, help="the velmora3d executable")
    ap.add_argument("--frames", type=int, default=1000)
    ap.add_argument("--size", default="1920x1080")
    ap.add_argument("--results", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "results"))
    ap.add_argument("--no-save", action="store_true")
    args = ap.parse_args(argv)
    scratch = tempfile.mkdtemp(prefix="velmora-record-memory-")
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="llvmpipe",
               MESA_SHADER_CACHE_DIR=os.path.join(scratch, "cache"),
               VELMORA_REGISTRY_HKLM=os.path.join(scratch, "none-hklm"),
               VELMORA_REGISTRY_HKCU=os.path.join(scratch, "none-hkcu"))
    try:
        runs = [run(os.path.abspath(args.ours), every, args.frames, args.size, scratch, env) for every in EVERY]
    except RuntimeError as e:
        print("record_memory: %s" % e, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d frames at %s" % (args.frames, args.size))
    for r in runs:
        print("  --every %-5d peak %7.1f MiB  %6.1f s  load %.1f" % (r["every"], r["peak_mib"], r["seconds"], r["load"]))
    spread = max(r["peak_mib"] for r in runs) - min(r["peak_mib"] for r in runs)
    print("spread of the peaks: %.1f MiB" % spread)
    if not args.no_save:
        path = result_path(args.results, "-record-memory")
        with open(path, "w") as f:
            json.dump({"date": datetime.datetime.now().isoformat(timespec="seconds"), "machine": machine_info(),
                       "frames": args.frames, "size": args.size, "runs": runs, "spread_mib": spread}, f, indent=1)
            f.write("\n")
        print("results: %s" % path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
