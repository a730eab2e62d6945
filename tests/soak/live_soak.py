# SPDX-License-Identifier: MIT
"""Live soak: velmora3d in a window on the real clock for some minutes (under Xvfb), watched
for growth of its resident memory and open file descriptors, and for the tour going on.

usage: live_soak.py --saver PATH [--minutes M]

Sites are shown for 2 seconds at camera speed 3, so a few minutes hold several laps of the
tour and every site picture is loaded in the first one (the warm-up)."""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LAP_SECONDS = 360 / 12 + 21 * 2


def vm_rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def open_fds(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--saver", required=True)
    ap.add_argument("--minutes", type=float, default=5)
    ap.add_argument("--rss-growth-kb", type=int, default=4096)
    a = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        print("live soak: needs an X server (run under xvfb-run)")
        return 1

    tmp = tempfile.mkdtemp(prefix="velmora-soak-")
    env = dict(os.environ, XDG_RUNTIME_DIR=tmp, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
               VELMORA_REGISTRY_HKLM=os.path.join(tmp, "hklm"), VELMORA_REGISTRY_HKCU=os.path.join(tmp, "hkcu"))
    trace = os.path.join(tmp, "trace.jsonl")
    # Its messages go to a file: a pipe nobody reads would fill up and stall it.
    err_path = os.path.join(tmp, "stderr")
    with open(err_path, "wb") as err:
        p = subprocess.Popen([a.saver, "--window", "--seconds-per-site", "2", "--camera-speed", "3", "--trace", trace],
                             env=env, stdout=subprocess.DEVNULL, stderr=err)
    total = a.minutes * 60
    warm_up = min(max(LAP_SECONDS + 15, total / 3), total / 2)
    samples = []
    started = time.time()
    failures = []
    try:
        while time.time() - started < total:
            time.sleep(5)
            if p.poll() is not None:
                failures.append("the saver ended by itself (status %s)" % p.returncode)
                break
            samples.append((time.time() - started, vm_rss_kb(p.pid), open_fds(p.pid)))
    finally:
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                code = p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                code = "killed"
            if code != -signal.SIGTERM:
                failures.append("SIGTERM must end the saver by that signal, not with %s" % code)

    print("live soak: %.1f minutes; seconds, VmRSS (KB), open fds:" % ((time.time() - started) / 60))
    for t, rss, fds in samples:
        print("  %6.0f %8d %4d%s" % (t, rss, fds, "" if t >= warm_up else "   (warm-up)"))
    watched = [s for s in samples if s[0] >= warm_up]
    if len(watched) >= 2:
        base_rss, base_fds = watched[0][1], watched[0][2]
        peak_rss = max(s[1] for s in watched)
        peak_fds = max(s[2] for s in watched)
        print("live soak: after warm-up VmRSS %d -> peak %d KB (+%d), fds %d -> peak %d"
              % (base_rss, peak_rss, peak_rss - base_rss, base_fds, peak_fds))
        if peak_rss - base_rss > a.rss_growth_kb:
            failures.append("resident memory grew by %d KB" % (peak_rss - base_rss))
        if peak_fds > base_fds:
            failures.append("open file descriptors grew from %d to %d" % (base_fds, peak_fds))
    elif not failures:
        failures.append("too short to watch: give more minutes")

    with open(err_path, "rb") as f:
        messages = f.read().decode(errors="replace")
    if messages:
        print("live soak: the saver wrote:\n" + messages[-2000:])
    with open(trace) as f:
        steps = [json.loads(line) for line in f if line.endswith("\n")]
    arrivals = [b["CurrentWonder"] for a_, b in zip(steps, steps[1:]) if a_["ShowPhase"] == 1 and b["ShowPhase"] == 2]
    expected = [(13 + i) % 21 for i in range(len(arrivals))]
    print("live soak: %d steps, %d site visits, %.1f steps per second"
          % (len(steps), len(arrivals), len(steps) / max(steps[-1]["newTime"], 1e-9) if steps else 0))
    if arrivals != expected:
        failures.append("sites out of order: %s" % arrivals)
    if len(arrivals) < 21:
        failures.append("only %d visits: the tour must go round at least once" % len(arrivals))

    shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print("live soak: FAILED: " + f)
    if not failures:
        print("live soak: ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
