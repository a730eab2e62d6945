# SPDX-License-Identifier: MIT
"""Faults of the process and its display: a stall, the X server or the host window going away, the wrong window system, a second instance."""
import os
import random
import shutil
import signal
import subprocess
import time
import unittest

from faults_harness import HOSTWIN, STALL_SECONDS, read_trace, wait_for_steps, start_xvfb, Env
from saver_testlib import wait_exit  # noqa: E402  (the harness puts its folder on the path)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class Stall(Env):
    def test_stopped_then_continued_the_show_carries_on(self):
        trace = self.path("t.jsonl")
        p = self.start("--window", "--trace", trace)
        self.assertTrue(wait_for_steps(trace, 30), "the show must start")
        os.kill(p.pid, signal.SIGSTOP)
        time.sleep(STALL_SECONDS)
        os.kill(p.pid, signal.SIGCONT)
        before = len(read_trace(trace))
        self.assertTrue(wait_for_steps(trace, before + 60), "steps must follow the stall")
        self.assertIsNone(p.poll())
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
        steps = read_trace(trace)
        # The first few steps may carry the first uploads of the pictures; after them, only the
        # stall is long.
        long_steps = [i for i, s in enumerate(steps) if i >= 5 and s["deltaTime"] > 0.5]
        self.assertEqual(len(long_steps), 1, "the stall arrives as one step: %s" % [steps[i]["deltaTime"] for i in long_steps])
        i = long_steps[0]
        self.assertGreater(steps[i]["deltaTime"], STALL_SECONDS - 0.2)
        self.assertLess(steps[i]["deltaTime"], STALL_SECONDS + 2)
        after = steps[i + 1:]
        self.assertGreater(len(after), 30)
        # A loaded machine can stretch a single step past a quarter second; the run of steps stays normal.
        self.assertLess(sorted(s["deltaTime"] for s in after)[len(after) // 2], 0.1, "normal steps after the stall")
        for a, b in zip(steps, steps[1:]):
            self.assertAlmostEqual(b["newTime"] - a["newTime"], b["deltaTime"], places=6)
        # The tour went on: the camera moved, or the visit's clock ran, after the stall.
        moved = after[-1]["CameraMeridian"] != after[0]["CameraMeridian"] or after[-1]["SiteTime"] != after[0]["SiteTime"]
        self.assertTrue(moved, "the show must move after the stall")
        self.assertTrue(all(0 <= s["CurrentWonder"] <= 20 and 1 <= s["ShowPhase"] <= 4 for s in steps))


class XServerGone(Env):
    """The X server goes away under a running saver: it ends at once, with status 0."""

    def start_xvfb(self):
        return start_xvfb(self)

    @unittest.skipUnless(shutil.which("Xvfb"), "needs Xvfb")
    def test_killing_the_server_ends_the_saver_cleanly(self):
        for mode, sig in (("/s", signal.SIGTERM), ("--window", signal.SIGKILL)):
            with self.subTest(mode=mode, signal=sig.name):
                xvfb, display = self.start_xvfb()
                env = dict(self.env, DISPLAY=display)
                trace = self.path("t-%s.jsonl" % sig.name)
                p = self.start("--trace", trace, mode, env=env)
                self.assertTrue(wait_for_steps(trace, 20), "status %s: %s" % (p.poll(), self.stderr(p)))
                xvfb.send_signal(sig)
                xvfb.wait()
                self.assertEqual(wait_exit(p, 5), 0, "the saver must end with status 0, not by a signal")
                self.assertFalse([n for n in os.listdir(self.tmp) if n.startswith("core")], "no core dump")


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class HostWindowGone(Env):
    """The preview pane or the manager's window is destroyed at any moment, start-up included."""

    def host(self):
        h = subprocess.Popen([HOSTWIN, "200", "150"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.procs.append(h)
        return h, int(h.stdout.readline())

    def test_destroyed_window_ends_the_saver(self):
        rng = random.Random(5)
        for args in (("/p",), ("--window-id",)):
            for how in ("destroyed", "owner killed"):
                for delay in (0.0, 0.3, rng.uniform(0.5, 2.0)):
                    with self.subTest(mode=args[0], how=how, delay=round(delay, 2)):
                        host, wid = self.host()
                        p = self.start(*args, str(wid))
                        time.sleep(delay)
                        if how == "destroyed":
                            host.stdin.write("quit\n")
                            host.stdin.flush()
                        else:
                            host.kill()
                        host.wait()
                        code = wait_exit(p, 5)
                        self.assertIsNotNone(code, "the saver must not run on without its window")
                        err = self.stderr(p)
                        if code != 0:
                            # Gone before the saver could embed: a window id that names nothing.
                            self.assertEqual((code, args[0]), (1, "--window-id"), err)
                            self.assertIn("does not exist", err)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class WrongWindowSystem(Env):
    """A window or a server the saver cannot draw with is named for what it lacks."""

    def test_messages_say_what_is_wrong(self):
        host = subprocess.Popen([HOSTWIN, "200", "150", "inputonly"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                text=True)
        self.procs.append(host)
        inputonly = int(host.stdout.readline())
        _, noglx = start_xvfb(self, "-extension", "GLX")
        cases = [
            ("--window-id InputOnly", ("--window-id", str(inputonly)), {}, "window 0x%x is an InputOnly window" % inputonly),
            ("XSCREENSAVER_WINDOW InputOnly", ("--root",), {"XSCREENSAVER_WINDOW": str(inputonly)},
             "window 0x%x is an InputOnly window" % inputonly),
            ("no GLX", ("/s",), {"DISPLAY": noglx}, "the X server has no OpenGL (GLX)"),
            ("no GLX, X11 asked for", ("--platform", "x11", "/s"), {"DISPLAY": noglx}, "the X server has no OpenGL (GLX)"),
        ]
        for name, args, env, message in cases:
            with self.subTest(name):
                p = self.start(*args, env=dict(self.env, **env))
                self.assertEqual(wait_exit(p, 20), 1)
                err = self.stderr(p)
                self.assertIn(message, err)
                self.assertNotIn("does not exist", err)
                self.assertNotIn("no X display", err)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class SecondInstance(Env):
    def test_two_started_together_leave_one(self):
        for gap in (0.0, 0.05, 0.3):
            with self.subTest(gap=gap):
                first = self.start("/s")
                time.sleep(gap)
                second = self.start("/s")
                end, ended = time.time() + 10, []
                while time.time() < end and not ended:
                    ended = [p for p in (first, second) if p.poll() is not None]
                    time.sleep(0.05)
                self.assertEqual(len(ended), 1, "exactly one of the two must end")
                self.assertEqual(ended[0].returncode, 0)
                survivor = second if ended[0] is first else first
                time.sleep(1.0)
                self.assertIsNone(survivor.poll(), "the other one keeps running")
                survivor.terminate()
                self.assertEqual(wait_exit(survivor, 5), -signal.SIGTERM)

    def test_preview_runs_beside_a_full_screen_saver(self):
        full = self.start("/s")
        time.sleep(0.5)
        host = subprocess.Popen([HOSTWIN, "160", "120"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.procs.append(host)
        wid = int(host.stdout.readline())
        preview = self.start("/p", str(wid))
        time.sleep(1.5)
        self.assertIsNone(preview.poll(), "the lock is for full-screen savers only")
        self.assertIsNone(full.poll())
        for p in (preview, full):
            p.terminate()
            self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
