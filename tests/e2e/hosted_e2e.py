# SPDX-License-Identifier: MIT
"""The saver drawing into a window it is given: ending with it, the root window, stops, frame caps, power and visibility."""
import json
import os
import signal
import subprocess
import sys
import time
import unittest

from e2e_harness import SAVER, HOSTWIN, sh, Env
from saver_testlib import read_png_rgb, wait_exit


def window_pixels_not_black(wid):
    """Mean brightness of an X window's content, through ImageMagick's import."""
    out = subprocess.run(["import", "-window", str(wid), "-colorspace", "gray", "-format", "%[fx:mean*255]", "info:"],
                         capture_output=True, text=True, timeout=20)
    return float(out.stdout or 0)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class HostedMode(Env):
    def host_window(self, w=320, h=240, *extra):
        host = subprocess.Popen([HOSTWIN, str(w), str(h), *extra], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                text=True)
        self.procs.append(host)
        return host, int(host.stdout.readline())

    def wait_drawn(self, wid, seconds=15):
        end = time.time() + seconds
        while time.time() < end:
            if window_pixels_not_black(wid) > 3:
                return True
            time.sleep(0.3)
        return False

    def test_a_manager_window_covering_the_screen_has_the_run_modes_clock(self):
        # A manager's full-screen window is no preview: the HUD is laid out as /s lays it out.
        root = sh("xwininfo", "-root")
        w = int(root.split("Width:")[1].split()[0])
        h = int(root.split("Height:")[1].split()[0])
        host, wid = self.host_window(w, h)
        sh("xdotool", "windowmove", "--sync", str(wid), "0", "0")
        trace = os.path.join(self.tmp.name, "window.jsonl")
        p = self.start("--window-id", hex(wid), "--trace", trace)
        box, end = None, time.time() + 20
        while time.time() < end and box is None:
            time.sleep(0.3)
            if os.path.exists(trace):
                with open(trace) as f:
                    lines = [l for l in f.read().splitlines() if l.endswith("}")]
                box = json.loads(lines[-1])["GLTimeText"]["box"] if lines else None
        self.assertIsNotNone(box, "the clock is drawn")
        recorded = os.path.join(self.tmp.name, "recorded.jsonl")
        r = subprocess.run([SAVER, "--record", os.path.join(self.tmp.name, "frames"), "--size", f"{w}x{h}",
                            "--frames", "2", "--every", "2", "--trace", recorded], env=self.env,
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(recorded) as f:
            expected = json.loads(f.read().splitlines()[-1])["GLTimeText"]["box"]
        # The clock's text differs by the second; its place and height are the run mode's.
        self.assertEqual((box[0], box[1], box[3]), (expected[0], expected[1], expected[3]))
        self.assertEqual((box[0], box[1]), (w - 232, h - 105))
        p.terminate()
        wait_exit(p, 5)

    def test_window_id_draws_and_sigterm_ends_promptly(self):
        host, wid = self.host_window()
        p = self.start("--window-id", hex(wid))
        self.assertTrue(self.wait_drawn(wid), "the show must appear in the given window")
        started = time.time()
        p.terminate()
        # It finishes, then ends by the signal, as managers expect of a hack.
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
        # Loose enough for a loaded machine; it catches an exit that waits on something.
        self.assertLess(time.time() - started, 3.0)

    def test_destroyed_host_window_ends_it_at_once(self):
        # The window named by the manager's variable, and a virtual root found without it.
        for how in ("XSCREENSAVER_WINDOW", "__SWM_VROOT"):
            env = dict(self.env)
            env.pop("XSCREENSAVER_WINDOW", None)
            host, wid = self.host_window(320, 240, *(["vroot"] if how == "__SWM_VROOT" else []))
            if how == "XSCREENSAVER_WINDOW":
                env["XSCREENSAVER_WINDOW"] = str(wid)
            p = subprocess.Popen([SAVER, "-root", "-fps"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.procs.append(p)
            self.assertTrue(self.wait_drawn(wid), how)
            # Past the first frames, which upload the pictures and build the shaders: a frame
            # under way is finished first, and those take seconds on a busy machine.
            time.sleep(1.5)
            self.assertIsNone(p.poll())
            started = time.time()
            host.stdin.write("quit\n")
            host.stdin.flush()
            self.assertEqual(wait_exit(p, 5), 0, "%s: a destroyed window ends the program: %s" % (how, p.stderr.read()))
            # It ends at its next event turn (about 20 ms here); the bound leaves room for a busy machine.
            self.assertLess(time.time() - started, 0.5, how)

    def test_root_without_a_manager_draws_on_the_root_window(self):
        self.env.pop("XSCREENSAVER_WINDOW", None)
        p = self.start("--root")
        shot = os.path.join(self.tmp.name, "root.png")
        globe = 0.0
        end = time.time() + 20
        while time.time() < end and globe < 0.9:
            time.sleep(0.3)
            subprocess.run(["import", "-window", "root", "-depth", "8", "-type", "TrueColor", "png24:" + shot],
                           check=True, timeout=20, capture_output=True)
            w, h, rows = read_png_rgb(shot)
            # The globe in the middle of the screen: not black, even on its night side.
            cx, cy = w // 2, h // 2
            box = [max(rows[y][3 * x:3 * x + 3]) for y in range(cy - 40, cy + 40) for x in range(cx - 40, cx + 40)]
            globe = sum(1 for v in box if v > 1) / len(box)
        self.assertGreater(globe, 0.9, "no globe on the root window (%s)" % shot)
        self.assertIsNone(p.poll())
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)

    def test_stop_and_continue_keeps_the_show_going(self):
        host, wid = self.host_window()
        trace = os.path.join(self.tmp.name, "t.jsonl")
        p = self.start("--window-id", str(wid), "--trace", trace)
        self.assertTrue(self.wait_drawn(wid))
        os.kill(p.pid, 19)  # SIGSTOP
        time.sleep(2)
        os.kill(p.pid, 18)  # SIGCONT
        time.sleep(1.5)
        self.assertIsNone(p.poll())
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
        with open(trace) as f:
            steps = [json.loads(l) for l in f]
        gaps = [s["deltaTime"] for s in steps]
        self.assertGreater(max(gaps), 1.5, "the stall arrives as one long step: %s" % gaps)
        self.assertGreater(steps[-1]["newTime"], steps[0]["newTime"] + 3)

    def steps_per_second_in_a_small_window(self, *flags):
        """Frame steps a second after the first second of a 5 s run in a 320x240 --window-id
        window, so the cap and not the machine sets the rate."""
        host, wid = self.host_window(320, 240)
        trace = os.path.join(self.tmp.name, "t.jsonl")
        p = self.start("--window-id", str(wid), *flags, "--trace", trace)
        time.sleep(5)
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
        with open(trace) as f:
            steps = [json.loads(l) for l in f]
        late = [s for s in steps if s["newTime"] > 1.0]
        self.assertGreater(len(late), 10)
        return (len(late) - 1) / (late[-1]["newTime"] - late[0]["newTime"])

    def test_max_fps_holds_the_rate(self):
        rate = self.steps_per_second_in_a_small_window("--max-fps", "30")
        self.assertLess(rate, 31.5)
        self.assertGreater(rate, 20)

    def test_max_fps_from_the_ini_holds_the_rate(self):
        self.settings_file("[Main]\nMaxFps=20\n")
        rate = self.steps_per_second_in_a_small_window()
        self.assertLess(rate, 21.5)
        self.assertGreater(rate, 12)

    def test_the_default_rate_halves_on_battery_and_in_power_saver_followed_live(self):
        # Mocked power daemons on a private system bus; their properties change while it runs.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        self.procs.append(bus)
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = bus.stdout.readline().strip()
        mocks = (("upower", "org.freedesktop.UPower", "/org/freedesktop/UPower", "OnBattery"),
                 ("power_profiles_daemon", "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "ActiveProfile"))
        for template, name, _, _ in mocks:
            # The mock comes with Debian's Python, whichever Python runs the tests.
            mock = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--system", "--template", template],
                                    env=self.env, stdout=subprocess.DEVNULL)
            self.procs.append(mock)
            end = time.time() + 15
            while time.time() < end and name not in sh("gdbus", "call", "--system", "--dest", "org.freedesktop.DBus",
                                                       "--object-path", "/", "--method",
                                                       "org.freedesktop.DBus.ListNames", check=False, env=self.env):
                time.sleep(0.1)

        def set_property(which, value):
            _, name, path, prop = mocks[which]
            sh("gdbus", "call", "--system", "--dest", name, "--object-path", path, "--method",
               "org.freedesktop.DBus.Mock.UpdateProperties", name, "{'%s': <%s>}" % (prop, value), env=self.env)

        host, wid = self.host_window(160, 120)  # small, so the cap and not the machine sets the rate
        trace = os.path.join(self.tmp.name, "t.jsonl")
        p = self.start("--window-id", str(wid), "--trace", trace)
        self.assertTrue(self.wait_drawn(wid))

        def rate():
            time.sleep(1.0)  # the change is seen within half a second
            with open(trace) as f:
                first = sum(1 for _ in f)
            time.sleep(3.0)
            with open(trace) as f:
                steps = [json.loads(l) for l in f if l.endswith("\n")][first:]
            return (len(steps) - 1) / (steps[-1]["newTime"] - steps[0]["newTime"])

        mains = rate()
        set_property(0, "true")
        battery = rate()
        set_property(0, "false")
        set_property(1, "'power-saver'")
        saver = rate()
        set_property(1, "'balanced'")
        back = rate()
        self.assertEqual(p.poll(), None)
        figures = "mains %.1f, battery %.1f, power-saver %.1f, mains again %.1f" % (mains, battery, saver, back)
        print("steps per second:", figures, file=sys.stderr)
        self.assertGreater(mains, 14, figures)
        self.assertLessEqual(battery, 0.6 * mains, figures)
        self.assertLessEqual(saver, 0.6 * mains, figures)
        self.assertGreater(back, 0.8 * mains, figures)
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
        self.assertEqual(p.stderr.read(), b"", "nothing said about power")

        # A fixed cap wins over the power state; no bus at all is mains, silently.
        set_property(0, "true")
        for args, env, low, high in ((["--max-fps", "24"], {}, 20, 25.5),
                                     ([], {"DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + self.tmp.name + "/none"},
                                      0.8 * mains, 1.2 * mains)):
            self.env.update(env)
            p = self.start("--window-id", str(wid), "--trace", trace, *args)
            self.assertTrue(self.wait_drawn(wid))
            r = rate()
            p.terminate()
            self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
            self.assertTrue(low <= r <= high, "%s %s: %.1f steps/s (%s)" % (args, env, r, figures))
            self.assertEqual(p.stderr.read(), b"")

    def test_nothing_is_drawn_while_the_window_cannot_be_seen(self):
        # Covered by another window, then its host window unmapped: no step is taken (so nothing
        # drawn) until it shows again, and then the show is there at once, brought to the present.
        host, wid = self.host_window()
        trace = os.path.join(self.tmp.name, "t.jsonl")
        p = self.start("--window-id", str(wid), "--trace", trace)
        self.assertTrue(self.wait_drawn(wid))

        def steps():
            with open(trace) as f:
                return [json.loads(l) for l in f if l.endswith("\n")]

        def cover():
            # A black window over the host window and more, at the same place.
            other = subprocess.Popen([HOSTWIN, "400", "300"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
            self.procs.append(other)
            other.stdout.readline()
            return lambda: (other.stdin.write("\n"), other.stdin.flush(), other.wait(5))

        def unmap():
            sh("xdotool", "windowunmap", "--sync", str(wid))
            return lambda: sh("xdotool", "windowmap", "--sync", str(wid))

        for hide in (cover, unmap):
            show = hide()
            time.sleep(0.5)  # a step already on its way when the window went
            before = len(steps())
            time.sleep(2.0)
            hidden = steps()[before:]
            self.assertLessEqual(len(hidden), 1, "%s: %d steps taken while hidden" % (hide.__name__, len(hidden)))
            self.assertIsNone(p.poll())
            shown_at = time.time()
            show()
            self.assertTrue(self.wait_drawn(wid, seconds=3), "%s: the show is back when the window shows" % hide.__name__)
            self.assertLess(time.time() - shown_at, 3)
            after = steps()[before:]
            self.assertTrue(after, "%s: steps resume" % hide.__name__)
            self.assertGreater(after[0]["deltaTime"], 2.0, "%s: the first step brings the show to the present" % hide.__name__)
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
