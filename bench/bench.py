#!/usr/bin/env python3
"""Side-by-side benchmark of velmora3d and the reference saver on a private Xvfb (llvmpipe).

For each screen size it starts its own 24-bit Xvfb server and runs the two programs in turn,
several rounds, alternating which goes first, each run full screen on that server:
  ours       velmora3d /s           (its own full-screen window)
  reference  glplanet --root ...    (draws into the root window, which is the whole screen)
Both therefore draw every pixel of the same screen. Buffer swaps and heap allocations are
counted by an LD_PRELOAD shim (bench/swap_counter.c) in both programs alike.

Figures per run:
  fps            swaps per second over the measuring window (after a warm-up)
  cpu_ms         CPU time (user + system, all threads) per frame over the same window, and
                 per half-second (a still camera costs less than an orbiting one)
  xserver_ms     CPU time of the X server per frame (it copies every swapped frame)
  startup_ms     process start to the first buffer swap
  rss_mib        peak resident memory (VmHWM) just before the program is stopped
  allocs         heap allocations per frame: all threads, the drawing thread, and the C++ ones
                 (operator new) on the drawing thread. The GL driver and Xlib are C, so these
                 are the program's own, plus the shader compiler's (LLVM) whenever a drawing
                 state shows up for the first time
and, for velmora3d alone, --record (offscreen EGL, no X server) frames per second.

Only the Python standard library is used; scripts/bench builds everything and calls this.
"""
import argparse
import datetime
import json
import os
import platform
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
REFERENCE = "/usr/libexec/xscreensaver/glplanet"
REFERENCE_ARGS = ["--root", "--mode", "globe", "--delay", "0"]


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
        rfd, wfd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wfd)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                os.close(rfd)
                self.stop()
                raise BenchError("Xvfb did not start")
            ready, _, _ = select.select([rfd], [], [], 0.5)
            if ready:
                chunk = os.read(rfd, 16)
                if not chunk:
                    break
                number += chunk
        os.close(rfd)
        self.display = ":" + number.decode().strip()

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


def measure_live(name, argv, env, xvfb, scratch, warmup, seconds):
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
        a, cpu_a, x_a = read_counter(counter), cpu_seconds(proc.pid), cpu_seconds(xvfb.proc.pid)
        # Half-second samples as well: the cost of a frame depends on what the show does then.
        samples = [(a, cpu_a)]
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(min(0.5, max(0.0, end - time.monotonic())))
            samples.append((read_counter(counter), cpu_seconds(proc.pid)))
        b, cpu_b, x_b = samples[-1][0], samples[-1][1], cpu_seconds(xvfb.proc.pid)
        rss = peak_rss_mib(proc.pid)
        if proc.poll() is not None:
            kind = EndedEarly if proc.returncode == 0 else BenchError
            raise kind(f"{name} ended during the measurement (exit {proc.returncode})")
    finally:
        stop_process(proc)
        log.close()
    frames = b[0] - a[0]
    if frames < 2:
        raise BenchError(f"{name} drew {frames} frames in {seconds} s")
    span = (b[2] - a[2]) / 1e9
    buckets = []
    for (c0, t0), (c1, t1) in zip(samples, samples[1:]):
        if c1[0] - c0[0] >= 2:
            buckets.append(1000 * (t1 - t0) / (c1[0] - c0[0]))
    buckets.sort()
    return {
        "cpu_ms_cheapest": buckets[len(buckets) // 10] if buckets else float("nan"),
        "cpu_ms_dearest": buckets[(len(buckets) * 9) // 10] if buckets else float("nan"),
        "fps": frames / span,
        "cpu_ms": 1000 * (cpu_b - cpu_a) / frames,
        "xserver_ms": 1000 * (x_b - x_a) / frames,
        "startup_ms": startup_ms,
        "rss_mib": rss,
        "allocs": (b[3] - a[3]) / frames,
        "allocs_draw_thread": (b[4] - a[4]) / frames,
        "cxx_allocs_draw_thread": (b[5] - a[5]) / frames,
        # From the first frame to the end of the measurement: a freeze counts wherever it falls.
        "longest_frame_ms": b[6] / 1e6,
        "frames": frames,
        "seconds": span,
    }


def measure_live_retrying(name, argv, env, xvfb, scratch, warmup, seconds, notes):
    for attempt in range(3):
        try:
            return measure_live(name, argv, env, xvfb, scratch, warmup, seconds)
        except EndedEarly as e:
            notes.append(f"{xvfb.width}x{xvfb.height}: {e}; repeated")
            print(f"   {e}; repeating the run", flush=True)
            if attempt == 2:
                raise


def measure_record(binary, width, height, frames, scratch, env):
    """Offscreen frames per second: the difference of a short and a long run cancels start-up
    and the one picture each run writes."""
    def run(n):
        out = os.path.join(scratch, "record")
        shutil.rmtree(out, ignore_errors=True)
        t0 = time.monotonic()
        proc = subprocess.Popen([binary, "--record", out, "--size", f"{width}x{height}", "--frames", str(n),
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
    # key, label, better, target ratio (ours / reference) or None, fmt
    ("fps", "frames per second", "higher", 2.5, "{:.1f}"),
    ("cpu_ms", "CPU ms per frame", "lower", 0.4, "{:.1f}"),
    ("cpu_ms_cheapest", "  in the cheapest half-seconds (10th pct)", "lower", None, "{:.1f}"),
    ("cpu_ms_dearest", "  in the dearest half-seconds (90th pct)", "lower", None, "{:.1f}"),
    ("startup_ms", "start-up to first frame, ms", "lower", 0.5, "{:.0f}"),
    ("longest_frame_ms", "longest frame after the first, ms", "lower", None, "{:.0f}"),
    ("rss_mib", "peak resident memory, MiB", "lower", 1.0, "{:.1f}"),
    ("xserver_ms", "X server CPU ms per frame", "lower", None, "{:.1f}"),
    ("cxx_allocs_draw_thread", "C++ allocations per frame, drawing thread", "lower", None, "{:.2f}"),
    ("allocs_draw_thread", "allocations per frame, drawing thread", "lower", None, "{:.1f}"),
    ("allocs", "allocations per frame, all threads", "lower", None, "{:.1f}"),
]


def verdict(key, size, ours, ref, ratio):
    target = next(f[3] for f in FIGURES if f[0] == key)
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
        for key, label, _, target, fmt in FIGURES:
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


def result_path(directory):
    os.makedirs(directory, exist_ok=True)
    now = datetime.datetime.now()
    path = os.path.join(directory, now.strftime("%Y-%m-%d") + ".json")
    if os.path.exists(path):
        path = os.path.join(directory, now.strftime("%Y-%m-%d-%H%M%S") + ".json")
    return path


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ours", required=True, help="the velmora3d executable")
    ap.add_argument("--shim", required=True, help="the built swap/allocation counter library")
    ap.add_argument("--reference", default=REFERENCE)
    ap.add_argument("--sizes", default="1280x720,1920x1080")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--warmup", type=float, default=3, help="seconds after the first frame before measuring")
    ap.add_argument("--seconds", type=float, default=10, help="length of the measuring window")
    ap.add_argument("--record-frames", type=int, default=150, help="frames of the --record measurement, 0: none")
    ap.add_argument("--only", choices=["ours", "reference"], help="run one program (no ratios)")
    ap.add_argument("--results", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "results"))
    ap.add_argument("--no-save", action="store_true", help="print the table without writing JSON")
    args = ap.parse_args(argv)

    for path in (args.ours, args.shim, args.reference):
        if not os.access(path, os.R_OK):
            print(f"bench: {path} is missing", file=sys.stderr)
            return 2
    sizes = []
    for s in args.sizes.split(","):
        w, _, h = s.partition("x")
        if not (w.isdigit() and h.isdigit()) or int(w) < 64 or int(h) < 64:
            print(f"bench: bad size {s!r} (WIDTHxHEIGHT)", file=sys.stderr)
            return 2
        sizes.append((int(w), int(h)))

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
    programs = {"ours": [os.path.abspath(args.ours), "/s"], "reference": [args.reference] + REFERENCE_ARGS}
    if args.only:
        programs = {args.only: programs[args.only]}

    results = {"date": datetime.datetime.now().isoformat(timespec="seconds"), "machine": machine_info(),
               "settings": {"rounds": args.rounds, "warmup_s": args.warmup, "window_s": args.seconds,
                            "reference": " ".join(programs.get("reference", [args.reference] + REFERENCE_ARGS)),
                            "ours": " ".join(programs.get("ours", [args.ours, "/s"])),
                            "record_frames": args.record_frames},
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
                    r = measure_live_retrying(name, argv_, env, xvfb, scratch, 0.5, 1.0, results["notes"])
                    results["first_start"].setdefault(size, {})[name] = r["startup_ms"]
                runs = {name: [] for name in programs}
                for rnd in range(args.rounds):
                    order = list(programs) if rnd % 2 == 0 else list(reversed(programs))
                    for name in order:
                        r = measure_live_retrying(name, programs[name], env, xvfb, scratch, args.warmup,
                                                  args.seconds, results["notes"])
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
