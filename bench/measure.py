# SPDX-License-Identifier: MIT
"""How the benchmark measures a program: its own Xvfb, CPU, memory, swaps and frame steps, live and recorded."""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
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
