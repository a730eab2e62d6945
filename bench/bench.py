#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Side-by-side benchmark of velmora3d and the reference saver on a private Xvfb (llvmpipe).

For each screen size it starts its own 24-bit Xvfb server and runs the two programs in turn,
several rounds, alternating which goes first, each run full screen on that server:
  ours       velmora3d /s --max-fps 0        (its own full-screen window, no frame cap)
  reference  glplanet --root ... --delay 0   (draws into the root window, the whole screen)
Both therefore draw every pixel of the same screen, as fast as they can. Buffer swaps and heap
allocations are counted by an LD_PRELOAD shim (bench/swap_counter.c) in both programs alike.

Then the tour (--tour-seconds, at --tour-size): each program runs for at least one whole orbit
of our show with its visits, first both at their defaults (ours as installed, the reference
with the delay of its own XML, --delay 20000), then both uncapped. What a screen saver costs a
battery is CPU seconds per wall-clock second over such a run, whatever it draws.

Figures per run:
  fps            pictures on screen per second over the measuring window (after a warm-up): for
                 the reference its swaps, for ours its frame steps, read from its --trace (ours
                 draws and swaps a step's picture only when it differs from the one on screen)
  swaps_per_s    swaps per second
  cpu_ms         CPU time (user + system, all threads) per swap over the same window, and
                 per half-second (a still camera costs less than an orbiting one)
  xserver_ms     CPU time of the X server per frame (it copies every swapped frame)
  startup_ms     process start to the first buffer swap
  rss_mib        peak resident memory (VmHWM) just before the program is stopped
  allocs         heap allocations per frame: all threads, the drawing thread, and the C++ ones
                 (operator new) on the drawing thread. The GL driver and Xlib are C, so these
                 are the program's own, plus the shader compiler's (LLVM) whenever a drawing
                 state shows up for the first time
and, for velmora3d alone, --record (offscreen EGL, no X server) frames per second.

With --floor (bench/floor.c, built by scripts/bench) each round also runs the floor of a frame,
under the same counter: a full-screen window that clears its colour and draws one culled,
trilinear textured sphere of our globe's size on that screen, with the picture of the width our
globe draws there; and the same with a depth buffer cleared and tested, and with plain bilinear
filtering, and the clear and swap alone. Our CPU per swapped picture over the floor's says how
much of a frame is more than the globe itself.

Tour figures per run:
  cpu_per_s      CPU seconds (user + system, all threads) per wall-clock second
  xserver_per_s  the X server's CPU seconds per wall-clock second
  fps, swaps_per_s   as above
  longest_ms     the longest time the picture could not move: for ours the longest frame
                 step (from its trace; a step that draws nothing still shows its picture), for
                 the reference, which draws every step, the longest gap between swaps

Only the Python standard library is used; scripts/bench builds everything and calls this.
"""
import argparse
import datetime
import json
import os
import shutil
import statistics
import sys
import tempfile

from measure import (
    REFERENCE, REFERENCE_ARGS, REFERENCE_DEFAULT_DELAY, BenchError, Xvfb, measure_live_retrying,
    measure_record, median
)
from report import FIGURES, TOUR_FIGURES, verdict, print_table, machine_info, no_nan, result_path


def trace_for(name, scratch):
    """Ours writes its frame steps to a trace: how many pictures it showed, and the longest."""
    return os.path.join(scratch, "trace.jsonl") if name == "ours" else None


# Our camera: 1.75 out, 0.3 up; the lens scales x by 4 x 96 / 254 whatever the view's width.
GLOBE_TANGENT = 0.5 / ((1.75 ** 2 + 0.3 ** 2 - 0.25) ** 0.5)
LENS_X = 4 * 96 / 254
FLOORS = {"floor": [], "floor_depth": ["--depth"], "floor_bilinear": ["--bilinear"], "floor_clear": ["--clear-only"]}


def globe_map_width(width):
    """The width of the picture our globe draws on a screen this wide: the 1x map (1024 texels)
    magnified more than 1.5x takes the 2x map, more than 3x the 4x map."""
    magnification = GLOBE_TANGENT * LENS_X * width / 512
    return 4096 if magnification > 3 else 2048 if magnification > 1.5 else 1024


def run_tours(uncapped, defaults, size, live_env, scratch, args, notes):
    """Each program for tour_seconds at its defaults, then both uncapped, alternating which goes
    first; ours writes a trace for its frame steps."""
    width, height = size
    print(f"== tour at {width}x{height}, {args.tour_seconds:.0f} s per run", flush=True)
    xvfb = Xvfb(width, height)
    tours = {}
    try:
        env = dict(live_env, DISPLAY=xvfb.display)
        for kind, programs in (("defaults", defaults), ("uncapped", uncapped)):
            order = list(programs) if kind == "defaults" else list(reversed(programs))
            runs = {"argv": dict(programs)}
            loads = []
            for name in order:
                argv_ = programs[name]
                trace = trace_for(name, scratch)
                r = measure_live_retrying(name, argv_, env, xvfb, scratch, 0.5, args.tour_seconds, notes, trace)
                loads.append(os.getloadavg()[0])
                runs[name] = r
                print(f"   {kind:8} {name:9} {r['cpu_per_s']:.3f} CPU s/s  {r['fps']:6.1f} fps {r['swaps_per_s']:6.1f} swaps/s  "
                      f"longest {r['longest_ms']:5.0f} ms  X server {r['xserver_per_s']:.3f} s/s  "
                      f"load {loads[-1]:.2f}", flush=True)
            runs["load"] = statistics.mean(loads)
            tours[kind] = runs
    finally:
        xvfb.stop()
    return tours


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ours", required=True, help="the velmora3d executable")
    ap.add_argument("--shim", required=True, help="the built swap/allocation counter library")
    ap.add_argument("--reference", default=REFERENCE)
    ap.add_argument("--floor", help="the built floor program (bench/floor.c): measured beside the two")
    ap.add_argument("--sizes", default="1280x720,1920x1080,3840x2160")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--warmup", type=float, default=3, help="seconds after the first frame before measuring")
    ap.add_argument("--seconds", type=float, default=10, help="length of the measuring window")
    ap.add_argument("--record-frames", type=int, default=150, help="frames of the --record measurement, 0: none")
    ap.add_argument("--only", choices=["ours", "reference"], help="run one program (no ratios)")
    ap.add_argument("--tour-size", default="1920x1080")
    ap.add_argument("--tour-seconds", type=float, default=310,
                    help="length of each tour run (one orbit with its 21 visits takes about 305 s); 0: none")
    ap.add_argument("--results", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "results"))
    ap.add_argument("--no-save", action="store_true", help="print the table without writing JSON")
    args = ap.parse_args(argv)

    for path in (args.ours, args.shim, args.reference) + ((args.floor,) if args.floor else ()):
        if not os.access(path, os.R_OK):
            print(f"bench: {path} is missing", file=sys.stderr)
            return 2
    def parse_size(text):
        w, _, h = text.partition("x")
        if not (w.isdigit() and h.isdigit()) or int(w) < 64 or int(h) < 64:
            raise ValueError(text)
        return int(w), int(h)
    try:
        sizes = [parse_size(s) for s in args.sizes.split(",") if s]
        tour_size = parse_size(args.tour_size)
    except ValueError as e:
        print(f"bench: bad size {str(e)!r} (WIDTHxHEIGHT)", file=sys.stderr)
        return 2

    scratch = tempfile.mkdtemp(prefix="velmora-bench-")
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    # A private runtime folder (our single-instance lock) and settings that do not exist, so
    # the show runs with its defaults; software GL as on a machine without a GPU.
    # A private cache folder too: the first start of each program compiles its shaders (kept as
    # "first start"), the measured starts find them in Mesa's shader cache.
    base_env = dict(os.environ, XDG_RUNTIME_DIR=runtime, LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="llvmpipe",
                    XDG_CACHE_HOME=os.path.join(scratch, "cache"), MESA_SHADER_CACHE_DIR=os.path.join(scratch, "cache"),
                    VELMORA_REGISTRY_HKLM=os.path.join(scratch, "none-hklm"),
                    VELMORA_REGISTRY_HKCU=os.path.join(scratch, "none-hkcu"))
    for k in ("LP_NUM_THREADS", "LP_PERF", "GALLIVM_PERF", "MESA_EXTENSION_OVERRIDE", "LD_PRELOAD"):
        base_env.pop(k, None)
    live_env = dict(base_env, LD_PRELOAD=os.path.abspath(args.shim))
    # Both uncapped for the per-frame figures; at their defaults (and uncapped) on the tour.
    programs = {"ours": [os.path.abspath(args.ours), "/s", "--max-fps", "0"],
                "reference": [args.reference] + REFERENCE_ARGS + ["--delay", "0"]}
    defaults = {"ours": [os.path.abspath(args.ours), "/s"],
                "reference": [args.reference] + REFERENCE_ARGS + ["--delay", REFERENCE_DEFAULT_DELAY]}
    if args.only:
        programs = {args.only: programs[args.only]}
        defaults = {args.only: defaults[args.only]}

    results = {"date": datetime.datetime.now().isoformat(timespec="seconds"), "machine": machine_info(),
               "settings": {"rounds": args.rounds, "warmup_s": args.warmup, "window_s": args.seconds,
                            "reference": " ".join(programs.get("reference", [args.reference] + REFERENCE_ARGS)),
                            "ours": " ".join(programs.get("ours", [args.ours, "/s"])),
                            "record_frames": args.record_frames,
                            "tour_size": f"{tour_size[0]}x{tour_size[1]}", "tour_s": args.tour_seconds},
               "rounds": args.rounds, "load_before": os.getloadavg(), "live": {}, "record": {}, "first_start": {}, "notes": []}
    status = 0
    try:
        for width, height in sizes:
            size = f"{width}x{height}"
            print(f"== {size}", flush=True)
            xvfb = Xvfb(width, height)
            try:
                env = dict(live_env, DISPLAY=xvfb.display)
                # One unmeasured start of each fills the shader and page caches, as on any
                # machine that has run the saver before; its start-up is kept as "first start"
                # (cold shader cache at the first size).
                for name, argv_ in programs.items():
                    r = measure_live_retrying(name, argv_, env, xvfb, scratch, 0.5, 1.0, results["notes"],
                                          trace_for(name, scratch), need_frames=False)
                    results["first_start"].setdefault(size, {})[name] = r["startup_ms"]
                measured = dict(programs)
                if args.floor:
                    for name, extra in FLOORS.items():
                        measured[name] = [os.path.abspath(args.floor), "--texture", str(globe_map_width(width))] + extra
                runs = {name: [] for name in measured}
                for rnd in range(args.rounds):
                    order = list(measured) if rnd % 2 == 0 else list(reversed(measured))
                    for name in order:
                        r = measure_live_retrying(name, measured[name], env, xvfb, scratch, args.warmup,
                                                  args.seconds, results["notes"], trace_for(name, scratch))
                        r["load"] = os.getloadavg()[0]
                        runs[name].append(r)
                        print(f"   round {rnd + 1} {name:9} {r['fps']:6.1f} fps {r['cpu_ms']:6.1f} ms CPU/frame "
                              f"start {r['startup_ms']:5.0f} ms  {r['rss_mib']:6.1f} MiB  "
                              f"{r['allocs_draw_thread']:.1f} allocs/frame ({r['cxx_allocs_draw_thread']:.2f} C++)  "
                              f"load {r['load']:.2f}",
                              flush=True)
                results["live"][size] = runs
            finally:
                xvfb.stop()
            if args.record_frames > 0 and "ours" in programs:
                rec = []
                for rnd in range(max(1, args.rounds)):
                    r = measure_record(os.path.abspath(args.ours), width, height, args.record_frames, scratch,
                                       base_env)
                    rec.append(r)
                    print(f"   record {rnd + 1} {r['fps']:6.1f} fps {r['cpu_ms']:6.1f} ms CPU/frame", flush=True)
                results["record"][size] = rec
        if args.tour_seconds > 0:
            results["tour"] = run_tours(programs, defaults, tour_size, live_env, scratch, args, results["notes"])
    except BenchError as e:
        print(f"bench: {e}", file=sys.stderr)
        status = 1
    finally:
        results["load_after"] = os.getloadavg()
        shutil.rmtree(scratch, ignore_errors=True)
    if status:
        return status
    if "reference" not in programs:
        for size in results["live"]:
            results["live"][size]["reference"] = [{k: float("nan") for k, *_ in FIGURES}]
    elif "ours" not in programs:
        for size in results["live"]:
            results["live"][size]["ours"] = [{k: float("nan") for k, *_ in FIGURES}]
    summary = {}
    for kind, runs in results.get("tour", {}).items():
        summary[f"tour_{kind}"] = {
            key: {"ours": runs.get("ours", {}).get(key), "reference": runs.get("reference", {}).get(key)}
            for key, *_ in TOUR_FIGURES}
    for size, runs in results["live"].items():
        summary[size] = {}
        for key, *_ in FIGURES:
            mo = median([r[key] for r in runs["ours"]])
            mr = median([r[key] for r in runs["reference"]])
            summary[size][key] = {"ours": mo, "reference": mr, "ratio": mo / mr if mr else None,
                                  "verdict": verdict(key, size, mo, mr, mo / mr if mr else float("nan"))}
        if size in results["record"]:
            summary[size]["record_fps"] = median([r["fps"] for r in results["record"][size]])
        for name in FLOORS:
            if name in runs:
                floor = median([r["cpu_ms"] for r in runs[name]])
                summary[size][f"{name}_cpu_ms"] = floor
                summary[size][f"ours_over_{name}"] = summary[size]["cpu_ms"]["ours"] / floor if floor else None
    results["summary"] = summary
    print_table(results)
    if not args.no_save:
        path = result_path(args.results)
        with open(path, "w") as f:
            json.dump(no_nan(results), f, indent=1)
            f.write("\n")
        print(f"results: {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
