# SPDX-License-Identifier: MIT
"""The benchmark's figures and targets, its printed table and its results file."""
import datetime
import os
import platform
import subprocess

from measure import REFERENCE, median


FIGURES = [
    # key, label, better, target ratio (ours / reference) or None, fmt; TARGET_AT overrides
    # the target at a size
    ("fps", "frames per second", "higher", 2.5, "{:.1f}"),
    ("swaps_per_s", "  pictures swapped per second", "higher", None, "{:.1f}"),
    ("cpu_ms", "CPU ms per swapped picture", "lower", 0.4, "{:.1f}"),
    ("cpu_ms_cheapest", "  in the cheapest half-seconds (10th pct)", "lower", None, "{:.1f}"),
    ("cpu_ms_dearest", "  in the dearest half-seconds (90th pct)", "lower", None, "{:.1f}"),
    ("startup_ms", "start-up to first frame, ms", "lower", 0.5, "{:.0f}"),
    # Ours swaps only when its picture changes: its longest frame is its longest step.
    ("longest_ms", "longest frame after the first, ms", "lower", None, "{:.0f}"),
    ("longest_frame_ms", "  longest gap between swaps, ms", "lower", None, "{:.0f}"),
    ("rss_mib", "peak resident memory, MiB", "lower", 1.0, "{:.1f}"),
    ("xserver_ms", "X server CPU ms per frame", "lower", None, "{:.1f}"),
    ("cxx_allocs_draw_thread", "C++ allocations per frame, drawing thread", "lower", None, "{:.2f}"),
    ("allocs_draw_thread", "allocations per frame, drawing thread", "lower", None, "{:.1f}"),
    ("allocs", "allocations per frame, all threads", "lower", None, "{:.1f}"),
]


TARGET_AT = {("fps", "3840x2160"): 6, ("cpu_ms", "1920x1080"): 0.2}

TOUR_FIGURES = [
    # key, label, target ratio for the run at defaults or None, fmt
    ("cpu_per_s", "CPU seconds per wall second", 0.35, "{:.3f}"),
    ("xserver_per_s", "X server CPU seconds per wall second", None, "{:.3f}"),
    ("fps", "frames per second (pictures on screen)", None, "{:.1f}"),
    ("swaps_per_s", "pictures swapped per second", None, "{:.1f}"),
    ("cpu_ms", "CPU ms per swapped picture", None, "{:.1f}"),
    ("longest_ms", "longest frame, ms", None, "{:.0f}"),
    ("rss_mib", "peak resident memory, MiB", None, "{:.1f}"),
]


def target_for(key, size):
    return TARGET_AT.get((key, size), next(f[3] for f in FIGURES if f[0] == key))


def verdict(key, size, ours, ref, ratio):
    target = target_for(key, size)
    if target is None or ratio != ratio:
        return ""
    if key == "fps":
        ok = ratio >= target and (size != "1920x1080" or ours >= 60)
        return ("met" if ok else "MISSED") + (" (and >= 60)" if size == "1920x1080" else "")
    return "met" if ratio <= target else "MISSED"


def spread(values, fmt):
    values = [v for v in values if v == v]
    if len(values) < 2:
        return ""
    return "[" + fmt.format(min(values)) + "-" + fmt.format(max(values)) + "]"


def print_table(results):
    print()
    print(f"velmora3d against {os.path.basename(REFERENCE)} ({results['rounds']} rounds, median [min-max]); "
          f"load {results['load_before'][0]:.2f} before, {results['load_after'][0]:.2f} after")
    header = f"{'size':10} {'figure':40} {'velmora3d':>22} {'reference':>22} {'ratio':>7}  target"
    print(header)
    print("-" * len(header))
    for size, runs in results["live"].items():
        for key, label, _, _, fmt in FIGURES:
            target = target_for(key, size)
            ours = [r[key] for r in runs["ours"]]
            ref = [r[key] for r in runs["reference"]]
            mo, mr = median(ours), median(ref)
            ratio = mo / mr if mr else float("nan")
            tgt = ""
            if target is not None:
                tgt = ("x >= " if key == "fps" else "x <= ") + f"{target:g}  " + verdict(key, size, mo, mr, ratio)
            print(f"{size:10} {label:40} {fmt.format(mo):>9} {spread(ours, fmt):>12} "
                  f"{fmt.format(mr):>9} {spread(ref, fmt):>12} {ratio:7.2f}  {tgt}")
        floors = [("floor", "floor: clear + trilinear sphere"), ("floor_depth", "  the same with depth"),
                  ("floor_bilinear", "  the same filtered bilinearly"), ("floor_clear", "  the clear and swap alone")]
        ours_ms = median([r["cpu_ms"] for r in runs["ours"]])
        for name, label in floors:
            if name in runs:
                cpu = [r["cpu_ms"] for r in runs[name]]
                mf = median(cpu)
                tgt = f"ours x {ours_ms / mf:.2f} of it" if mf else ""
                if name == "floor" and mf:
                    tgt += "  (target 1.2)"
                print(f"{size:10} {label + ', CPU ms':40} {mf:>9.1f} {spread(cpu, '{:.1f}'):>12} {'':>22} {'':>7}  {tgt}")
        first = results["first_start"].get(size, {})
        if size == next(iter(results["live"])) and first:
            fo, fr = first.get("ours", float("nan")), first.get("reference", float("nan"))
            print(f"{size:10} {'first start, empty shader cache, ms':40} {fo:>9.0f} {'':>12} {fr:>9.0f} {'':>12} "
                  f"{(fo / fr if fr == fr and fr else float('nan')):7.2f}")
        rec = results["record"].get(size)
        if rec:
            fps = [r["fps"] for r in rec]
            cpu = [r["cpu_ms"] for r in rec]
            print(f"{size:10} {'--record frames per second (offscreen)':40} {median(fps):>9.1f} "
                  f"{spread(fps, '{:.1f}'):>12}")
            print(f"{size:10} {'--record CPU ms per frame':40} {median(cpu):>9.1f} {spread(cpu, '{:.1f}'):>12}")
    for kind, runs in results.get("tour", {}).items():
        print()
        print(f"tour at {results['settings']['tour_size']}, {kind}: {results['settings']['tour_s']:.0f} s each; "
              f"load {runs.get('load', float('nan')):.2f} during it")
        print(f"   ours:      {' '.join(runs['argv']['ours'])}")
        print(f"   reference: {' '.join(runs['argv']['reference'])}")
        for key, label, target, fmt in TOUR_FIGURES:
            mo = runs.get("ours", {}).get(key, float("nan"))
            mr = runs.get("reference", {}).get(key, float("nan"))
            ratio = mo / mr if mr == mr and mr else float("nan")
            tgt = ""
            if target is not None and kind == "defaults":
                tgt = f"x <= {target:g}  " + ("" if ratio != ratio else "met" if ratio <= target else "MISSED")
            print(f"{'':10} {label:40} {fmt.format(mo):>9} {'':>12} {fmt.format(mr):>9} {'':>12} {ratio:7.2f}  {tgt}")
    print()


def machine_info():
    info = {"cpus": os.cpu_count(), "python": platform.python_version(), "kernel": platform.release()}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    info["cpu"] = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    for pkg in ("xscreensaver-gl-extra", "libgl1-mesa-dri", "xvfb"):
        try:
            info[pkg] = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg], capture_output=True,
                                       text=True, timeout=10).stdout.strip()
        except (OSError, subprocess.SubprocessError):
            pass
    try:
        info["commit"] = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True,
                                        timeout=10, cwd=os.path.dirname(os.path.abspath(__file__))).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        pass
    return info


def no_nan(value):
    """JSON has no NaN: figures that could not be measured become null."""
    if isinstance(value, float) and value != value:
        return None
    if isinstance(value, dict):
        return {k: no_nan(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [no_nan(v) for v in value]
    return value


def result_path(directory, suffix=""):
    os.makedirs(directory, exist_ok=True)
    now = datetime.datetime.now()
    path = os.path.join(directory, now.strftime("%Y-%m-%d") + suffix + ".json")
    if os.path.exists(path):
        path = os.path.join(directory, now.strftime("%Y-%m-%d-%H%M%S") + suffix + ".json")
    return path
