#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What the show costs where nobody sees it and on battery: CPU seconds per wall second of
velmora3d at its defaults in a --window-id window on a private Xvfb while the window is shown,
covered by another window and unmapped; then swaps and CPU per second of a mostly orbiting show
(--seconds-per-site 1) on mains and on a mocked battery (UPower on a private system bus,
python3-dbusmock), one after the other in one run. Writes bench/results/<date>-power.json with
the load beside each figure."""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from saver_testlib import start_xvfb  # noqa: E402

from measure import cpu_seconds, read_counter  # noqa: E402
from report import result_path  # noqa: E402


def load():
    with open("/proc/loadavg") as f:
        return [float(v) for v in f.read().split()[:3]]


def host_window(binary, env, w, h):
    p = subprocess.Popen([binary, str(w), str(h)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
    return p, int(p.stdout.readline())


def measure(proc, counter, seconds):
    c0, t0, w0 = read_counter(counter), cpu_seconds(proc.pid), time.monotonic()
    time.sleep(seconds)
    c1, t1, w1 = read_counter(counter), cpu_seconds(proc.pid), time.monotonic()
    return {"cpu_s_per_s": (t1 - t0) / (w1 - w0), "swaps_per_s": (c1[0] - c0[0]) / (w1 - w0), "load": load()}


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--ours", required=True)
    ap.add_argument("--shim", required=True, help="the swap counter library")
    ap.add_argument("--hostwin", required=True, help="tests/e2e/host_window.cpp built")
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--results", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "results"))
    args = ap.parse_args(argv)
    w, h = (int(v) for v in args.size.split("x"))
    scratch = tempfile.mkdtemp(prefix="velmora-power-")
    xvfb, display = start_xvfb("-screen", "0", f"{w + 40}x{h + 40}x24", "-nolisten", "tcp", "-noreset")
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=scratch, VELMORA_REGISTRY_HKLM=scratch + "/none",
               VELMORA_REGISTRY_HKCU=scratch + "/none", LD_PRELOAD=os.path.abspath(args.shim))
    procs = []
    results = {"size": args.size, "seconds": args.seconds, "load_before": load(), "hidden": {}, "power": {}}
    try:
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        procs.append(bus)
        env["DBUS_SYSTEM_BUS_ADDRESS"] = bus.stdout.readline().strip()
        mock = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "upower"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(mock)
        time.sleep(2)
        host, wid = host_window(args.hostwin, env, w, h)
        procs.append(host)
        counter = os.path.join(scratch, "swaps")
        ours = subprocess.Popen([args.ours, "--window-id", str(wid)], env=dict(env, SWAP_COUNTER_FILE=counter),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(ours)
        time.sleep(4)
        hidden = results["hidden"]
        hidden["shown"] = measure(ours, counter, args.seconds)
        cover, _ = host_window(args.hostwin, env, w + 20, h + 20)
        procs.append(cover)
        time.sleep(1)
        hidden["covered"] = measure(ours, counter, args.seconds)
        cover.stdin.write("\n")
        cover.stdin.flush()
        cover.wait(5)
        subprocess.run(["xdotool", "windowunmap", "--sync", str(wid)], env=env, check=True)
        time.sleep(1)
        hidden["unmapped"] = measure(ours, counter, args.seconds)
        subprocess.run(["xdotool", "windowmap", "--sync", str(wid)], env=env, check=True)
        ours.terminate()
        ours.wait(5)
        # Mostly orbiting (one second at each site), so that nearly every step swaps.
        ours = subprocess.Popen([args.ours, "--window-id", str(wid), "--seconds-per-site", "1"],
                                env=dict(env, SWAP_COUNTER_FILE=counter), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        procs.append(ours)
        time.sleep(4)
        power = results["power"]
        power["mains"] = measure(ours, counter, args.seconds)
        subprocess.run(["gdbus", "call", "--system", "--dest", "org.freedesktop.UPower", "--object-path",
                        "/org/freedesktop/UPower", "--method", "org.freedesktop.DBus.Mock.UpdateProperties",
                        "org.freedesktop.UPower", "{'OnBattery': <true>}"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        time.sleep(1)
        power["battery"] = measure(ours, counter, args.seconds)
        power["battery_over_mains_swaps"] = power["battery"]["swaps_per_s"] / max(power["mains"]["swaps_per_s"], 1e-9)
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                if p.stdin:
                    p.stdin.close()
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        xvfb.terminate()
        xvfb.wait()
    results["load_after"] = load()
    print(json.dumps(results, indent=1))
    path = result_path(args.results, "-power")
    with open(path, "w") as f:
        json.dump(results, f, indent=1)
    print("wrote", path)


if __name__ == "__main__":
    main(sys.argv[1:])
