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
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from saver_testlib import start_xvfb  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")
REFERENCE = "/usr/libexec/xscreensaver/glplanet"
REFERENCE_ARGS = ["--root", "--mode", "globe"]
# The reference's default frame delay, from its XML; the shipped command line passes it.
REFERENCE_DEFAULT_DELAY = "20000"


class BenchError(Exception):
    pass


class EndedEarly(BenchError):
    """The program quit by itself with status 0: a saver closes on input, and anything on the
    machine that moves the pointer of this server makes it do so. Such a run is repeated."""


def cpu_seconds(pid):
    """User + system seconds of a process, all its threads included."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def read_counter(path):
    """(swaps, first_ns, last_ns, allocations, on the swapping thread, C++ ones there,
    longest gap between two swaps in ns) or None."""
    try:
        with open(path) as f:
            parts = f.read().split()
    except FileNotFoundError:
        return None
    if len(parts) < 7:
        return None
    return tuple(int(p) for p in parts[:7])


class Xvfb:
    def __init__(self, width, height):
        self.width, self.height = width, height
        # A server that writes its lock file (the tests' helper), so that an "xvfb-run -a" of a
        # test run on the same machine never takes its number.
        try:
            self.proc, self.display = start_xvfb("-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
                                                 "-noreset")
        except RuntimeError as e:
            raise BenchError("Xvfb did not start: %s" % e)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def stop_process(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def longest_step_ms(trace_path):
    """The longest deltaTime of a --trace after its first step, in ms."""
    longest = 0.0
    try:
        with open(trace_path) as f:
            for i, line in enumerate(f):
                if i == 0:
                    continue
                try:
                    longest = max(longest, json.loads(line)["deltaTime"])
                except (ValueError, KeyError):
                    pass  # a line cut short when the program was stopped
    except FileNotFoundError:
        return float("nan")
    return 1000 * longest


def count_lines(path):
    try:
        with open(path, "rb") as f:
            return sum(1 for _ in f)
    except FileNotFoundError:
        return 0


def measure_live(name, argv, env, xvfb, scratch, warmup, seconds, trace=None, need_frames=True):
    """trace: a path where ours writes its --trace (its steps and the longest one).
    need_frames: False when only the start-up counts (a busy machine may show one frame)."""
    if trace:
        argv = argv + ["--trace", trace]
    counter = os.path.join(scratch, f"{name}.swaps")
    if os.path.exists(counter):
        os.remove(counter)
    run_env = dict(env, SWAP_COUNTER_FILE=counter)
    log = open(os.path.join(scratch, f"{name}.log"), "ab")
    started = time.monotonic_ns()
    proc = subprocess.Popen(argv, env=run_env, stdout=log, stderr=log)
    try:
        deadline = time.monotonic() + 60
        first = None
        while first is None:
            if proc.poll() is not None:
                kind = EndedEarly if proc.returncode == 0 else BenchError
                raise kind(f"{name} ended before its first frame (exit {proc.returncode})")
            if time.monotonic() > deadline:
                raise BenchError(f"{name} drew no frame within 60 s")
            c = read_counter(counter)
            if c and c[0] >= 1:
                first = c
            else:
                time.sleep(0.002)
        startup_ms = (first[1] - started) / 1e6
        time.sleep(warmup)
        wall_a, steps_a = time.monotonic(), count_lines(trace) if trace else 0
        a, cpu_a, x_a = read_counter(counter), cpu_seconds(proc.pid), cpu_seconds(xvfb.proc.pid)
        # Half-second samples as well: the cost of a frame depends on what the show does then.
        samples = [(a, cpu_a)]
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(min(0.5, max(0.0, end - time.monotonic())))
            samples.append((read_counter(counter), cpu_seconds(proc.pid)))
        b, cpu_b, x_b = samples[-1][0], samples[-1][1], cpu_seconds(xvfb.proc.pid)
        wall_b, steps_b = time.monotonic(), count_lines(trace) if trace else 0
        rss = peak_rss_mib(proc.pid)
        if proc.poll() is not None:
            kind = EndedEarly if proc.returncode == 0 else BenchError
            raise kind(f"{name} ended during the measurement (exit {proc.returncode})")
    finally:
        stop_process(proc)
        log.close()
    frames = b[0] - a[0]
    wall = wall_b - wall_a
    steps = steps_b - steps_a
    # Ours may rightly swap nothing for a while (a still picture), but it steps all the same.
    if need_frames and (steps if trace else frames) < 2:
        raise BenchError(f"{name} drew {frames} frames ({steps} steps) in {seconds} s")
    per_frame = (lambda v: v / frames) if frames else (lambda v: float("nan"))
    span = (b[2] - a[2]) / 1e9 if frames >= 2 else float("nan")
    buckets = []
    for (c0, t0), (c1, t1) in zip(samples, samples[1:]):
        if c1[0] - c0[0] >= 2:
            buckets.append(1000 * (t1 - t0) / (c1[0] - c0[0]))
    buckets.sort()
    return {
        "cpu_ms_cheapest": buckets[len(buckets) // 10] if buckets else float("nan"),
        "cpu_ms_dearest": buckets[(len(buckets) * 9) // 10] if buckets else float("nan"),
        # Pictures on screen per second: for ours its frame steps (a step whose picture equals
        # the one on screen is not drawn again, yet shows it), for the reference its swaps.
        "fps": steps / wall if trace else frames / span,
        "swaps_per_s": frames / wall,
        "cpu_ms": per_frame(1000 * (cpu_b - cpu_a)),
        "xserver_ms": per_frame(1000 * (x_b - x_a)),
        "startup_ms": startup_ms,
        "rss_mib": rss,
        "allocs": per_frame(b[3] - a[3]),
        "allocs_draw_thread": per_frame(b[4] - a[4]),
        "cxx_allocs_draw_thread": per_frame(b[5] - a[5]),
        # From the first frame to the end of the measurement: a freeze counts wherever it falls.
        "longest_frame_ms": b[6] / 1e6,
        "frames": frames,
        "seconds": span,
        "cpu_per_s": (cpu_b - cpu_a) / wall,
        "xserver_per_s": (x_b - x_a) / wall,
        "wall_s": wall,
        # Ours shows its picture at every step, drawn or kept; the reference draws every one.
        "longest_ms": longest_step_ms(trace) if trace else b[6] / 1e6,
    }


def measure_live_retrying(name, argv, env, xvfb, scratch, warmup, seconds, notes, trace=None, need_frames=True):
    for attempt in range(3):
        try:
            return measure_live(name, argv, env, xvfb, scratch, warmup, seconds, trace, need_frames)
        except EndedEarly as e:
            notes.append(f"{xvfb.width}x{xvfb.height}: {e}; repeated")
            print(f"   {e}; repeating the run", flush=True)
            if attempt == 2:
                raise


def measure_record(binary, width, height, frames, scratch, env, layout=None):
    """Offscreen frames per second: the difference of a short and a long run cancels start-up
    and the one picture each run writes. layout: arguments that give the frame's size and views
    instead of --size WIDTHxHEIGHT."""
    frame = layout if layout is not None else ["--size", f"{width}x{height}"]

    def run(n):
        out = os.path.join(scratch, "record")
        shutil.rmtree(out, ignore_errors=True)
        t0 = time.monotonic()
        proc = subprocess.Popen([binary, "--record", out] + frame + ["--frames", str(n),
                                 "--every", str(n), "--start-utc", "2024-03-20T12:00:00Z"],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - t0
        err = proc.stderr.read().decode(errors="replace")
        proc.stderr.close()
        if status != 0:
            raise BenchError(f"--record failed: {err.strip()}")
        return wall, usage.ru_utime + usage.ru_stime
    short = 20
    w1, c1 = run(short)
    w2, c2 = run(short + frames)
    return {"fps": frames / (w2 - w1), "cpu_ms": 1000 * (c2 - c1) / frames}


def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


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


def trace_for(name, scratch):
    """Ours writes its frame steps to a trace: how many pictures it showed, and the longest."""
    return os.path.join(scratch, "trace.jsonl") if name == "ours" else None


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

    for path in (args.ours, args.shim, args.reference):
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
                runs = {name: [] for name in programs}
                for rnd in range(args.rounds):
                    order = list(programs) if rnd % 2 == 0 else list(reversed(programs))
                    for name in order:
                        r = measure_live_retrying(name, programs[name], env, xvfb, scratch, args.warmup,
                                                  args.seconds, results["notes"], trace_for(name, scratch))
                        runs[name].append(r)
                        print(f"   round {rnd + 1} {name:9} {r['fps']:6.1f} fps {r['cpu_ms']:6.1f} ms CPU/frame "
                              f"start {r['startup_ms']:5.0f} ms  {r['rss_mib']:6.1f} MiB  "
                              f"{r['allocs_draw_thread']:.1f} allocs/frame ({r['cxx_allocs_draw_thread']:.2f} C++)  "
                              f"load {os.getloadavg()[0]:.2f}",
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
