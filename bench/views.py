#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Offscreen frames per second of velmora3d in a few set-ups side by side.

Each set-up is recorded with --record (EGL, no X server), as bench.py's --record figure: the
difference of a short and a long recording, so start-up and the one picture each writes cancel.
--set views (the default) compares one, two and one spanning view:
  one        --size 1920x1080                                   one view
  two        --monitors-layout 1920x1080+0+0,1920x1080+1920+0   a view per monitor (each)
  span       the same monitors with --monitors span             one view over 3840x1080
--set sky compares the designed and the real sky at 1920x1080 (--sky classic, --sky real);
give it --frames 3600 or more, so the longer recording crosses a minute of show time and
carries the globe's rebake.
--set samples compares the globe drawn with one and with four samples per pixel at 1920x1080
(--gl-samples 0, --gl-samples 4): the cost of multisampling on a software rasteriser.
Rounds alternate the order of the set-ups; the load average is kept beside every run, since
llvmpipe shares the machine's cores with whatever else runs. Writes
bench/results/<date>-<set>.json unless --no-save.
"""
import argparse
import datetime
import json
import os
import shutil
import sys
import tempfile

from measure import BenchError, measure_record, median
from report import machine_info, result_path

TWO_MONITORS = "1920x1080+0+0,1920x1080+1920+0"
SETS = {
    "views": [
        ("one", "one 1920x1080 view", ["--size", "1920x1080"], 1920 * 1080),
        ("two", "two 1920x1080 views", ["--monitors-layout", TWO_MONITORS, "--monitors", "each"], 2 * 1920 * 1080),
        ("span", "one 3840x1080 view (span)", ["--monitors-layout", TWO_MONITORS, "--monitors", "span"], 3840 * 1080),
    ],
    "sky": [
        ("classic", "designed sky, 1920x1080", ["--size", "1920x1080", "--sky", "classic"], 1920 * 1080),
        ("real", "real sky, 1920x1080", ["--size", "1920x1080", "--sky", "real"], 1920 * 1080),
    ],
    "samples": [
        ("one", "one sample, 1920x1080", ["--size", "1920x1080", "--gl-samples", "0"], 1920 * 1080),
        ("four", "four samples, 1920x1080", ["--size", "1920x1080", "--gl-samples", "4"], 1920 * 1080),
    ],
}


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ours", required=True, help="the velmora3d executable (a Release build)")
    ap.add_argument("--set", choices=sorted(SETS), default="views")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--frames", type=int, default=150, help="frames of the longer recording beyond the shorter")
    ap.add_argument("--results", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "results"))
    ap.add_argument("--no-save", action="store_true")
    args = ap.parse_args(argv)
    layouts = SETS[args.set]
    if not os.access(args.ours, os.X_OK):
        print(f"views: {args.ours} is missing", file=sys.stderr)
        return 2
    scratch = tempfile.mkdtemp(prefix="velmora-views-")
    # Default settings (no registry or INI), llvmpipe as on a machine without a GPU.
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="llvmpipe",
               MESA_SHADER_CACHE_DIR=os.path.join(scratch, "cache"),
               VELMORA_REGISTRY_HKLM=os.path.join(scratch, "none-hklm"),
               VELMORA_REGISTRY_HKCU=os.path.join(scratch, "none-hkcu"))
    for k in ("LP_NUM_THREADS", "MESA_EXTENSION_OVERRIDE", "LD_PRELOAD"):
        env.pop(k, None)
    results = {"date": datetime.datetime.now().isoformat(timespec="seconds"), "machine": machine_info(),
               "settings": {"set": args.set, "rounds": args.rounds, "frames": args.frames, "ours": args.ours},
               "load_before": os.getloadavg(), "runs": {key: [] for key, *_ in layouts}}
    try:
        # One unmeasured recording fills the shader and page caches.
        measure_record(os.path.abspath(args.ours), 0, 0, 10, scratch, env, layout=layouts[-1][2])
        for rnd in range(args.rounds):
            for key, label, layout, pixels in (layouts if rnd % 2 == 0 else list(reversed(layouts))):
                r = measure_record(os.path.abspath(args.ours), 0, 0, args.frames, scratch, env, layout=layout)
                r["load"] = os.getloadavg()[0]
                results["runs"][key].append(r)
                print(f"   round {rnd + 1} {label:28} {r['fps']:6.1f} fps {r['cpu_ms']:6.1f} ms CPU/frame "
                      f"load {r['load']:.2f}", flush=True)
    except BenchError as e:
        print(f"views: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    results["load_after"] = os.getloadavg()
    summary = {}
    for key, label, _, pixels in layouts:
        runs = results["runs"][key]
        fps = median([r["fps"] for r in runs])
        summary[key] = {"label": label, "fps": fps, "cpu_ms": median([r["cpu_ms"] for r in runs]),
                        "mpixels_per_s": fps * pixels / 1e6, "load": median([r["load"] for r in runs])}
    results["summary"] = summary
    print(f"\n{'set-up':28} {'fps':>7} {'CPU ms/frame':>13} {'Mpixel/s':>9} {'load':>5}")
    for key, *_ in layouts:
        s = summary[key]
        print(f"{s['label']:28} {s['fps']:7.1f} {s['cpu_ms']:13.1f} {s['mpixels_per_s']:9.1f} {s['load']:5.2f}")
    print(f"load average before {results['load_before'][0]:.2f}, after {results['load_after'][0]:.2f} "
          f"on {os.cpu_count()} cores")
    if not args.no_save:
        path = result_path(args.results, "-" + args.set)
        with open(path, "w") as f:
            json.dump(results, f, indent=1)
            f.write("\n")
        print(f"results: {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
