# SPDX-License-Identifier: MIT
"""End-to-end tests of velmora3d's screen-saver modes on a real X server (run under Xvfb)."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from saver_testlib import end_processes, private_env, program_under_test, read_png_rgb, run_tests, stuck_report, wait_exit

SAVER = program_under_test(os.environ.get("VELMORA3D"))
HOSTWIN = os.environ.get("VELMORA_HOSTWIN")


def sh(*args, check=True, timeout=10, env=None):
    return subprocess.run(args, capture_output=True, text=True, check=check, timeout=timeout, env=env).stdout.strip()


def saver_windows():
    out = sh("xdotool", "search", "--onlyvisible", "--class", "Velmora3D", check=False)
    return [int(w) for w in out.split()]


def wait_for_window(seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        wins = saver_windows()
        if wins:
            return wins[0]
        time.sleep(0.1)
    return None


def geometry(win):
    info = sh("xwininfo", "-id", str(win))
    vals = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(key + ":"):
                vals[key] = int(line.split(":")[1])
    return vals


def brightness(rows, x0, x1, y0, y1):
    total, n = 0, 0
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            total += row[3 * x] + row[3 * x + 1] + row[3 * x + 2]
            n += 1
    return total / (3 * n)


class Env(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.env = private_env(self.tmp.name, self.tmp.name)
        self.procs = []

    def tearDown(self):
        end_processes(self.procs)
        self.tmp.cleanup()

    def start(self, *args):
        p = subprocess.Popen([SAVER, *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(p)
        return p

    def window_of(self, p):
        """The saver's window, once visible; else the failure says whether it ended (and why) or
        where it hangs."""
        win = wait_for_window()
        if win is None:
            if p.poll() is None:
                self.fail("no saver window appeared; the saver still runs:\n" + stuck_report(p))
            self.fail("no saver window appeared; the saver ended with %s: %s"
                      % (p.returncode, p.stderr.read().decode(errors="replace")[-2000:]))
        return win


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class RunMode(Env):
    def test_full_screen_single_instance_and_close(self):
        first = self.start("/s")
        win = self.window_of(first)
        time.sleep(0.5)
        g = geometry(win)
        screen = sh("xdpyinfo").split("dimensions:")[1].split()[0]
        sw, sh_ = (int(v) for v in screen.split("x"))
        self.assertEqual((g["Width"], g["Height"]), (sw, sh_))
        self.assertEqual((g["Absolute upper-left X"], g["Absolute upper-left Y"]), (0, 0))
        second = self.start("/s")
        self.assertEqual(wait_exit(second, 5), 0, "a second run-mode instance must end at once")
        self.assertIsNone(first.poll(), "the first instance must be left running")
        sh("xdotool", "windowclose", str(win), check=False)
        self.assertEqual(wait_exit(first, 5), 0)

    def test_character_key_ends_it(self):
        p = self.start("/s")
        self.window_of(p)
        time.sleep(1.0)
        sh("xdotool", "key", "a")
        self.assertEqual(wait_exit(p, 5), 0)

    def test_another_window_taking_the_keyboard_ends_it(self):
        # Typing would go to that window behind the full-screen saver: the saver ends instead.
        host = subprocess.Popen([HOSTWIN, "200", "150"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.procs.append(host)
        other = int(host.stdout.readline())
        p = self.start("/s")
        self.window_of(p)
        time.sleep(1.0)
        self.assertIsNone(p.poll(), "it runs on while it has the keyboard")
        sh("xdotool", "windowfocus", "--sync", str(other))
        self.assertEqual(wait_exit(p, 5), 0, "ended within 5 s of losing the keyboard")

    def test_inputs_that_do_not_end_it_then_a_one_pixel_move_does(self):
        # --sync: a pointer still on its way when the saver reads it first would end it before its
        # window shows.
        sh("xdotool", "mousemove", "--sync", "100", "100")
        p = self.start("/s")
        self.window_of(p)
        time.sleep(1.2)
        for args in (("key", "shift"), ("key", "Left"), ("click", "4"), ("click", "1")):
            sh("xdotool", *args)
            time.sleep(0.7)  # longer than one cursor poll
            self.assertIsNone(p.poll(), "%s must not end the saver" % (args,))
        # An absolute move: relative ones pass through the server's pointer acceleration.
        sh("xdotool", "mousemove", "--sync", "101", "100")
        code = wait_exit(p, 5)
        if code is None:
            self.fail("a one-pixel move must end it at the next poll; pointer %s\n%s"
                      % (sh("xdotool", "getmouselocation", check=False), stuck_report(p)))
        self.assertEqual(code, 0)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class PreviewMode(Env):
    def test_embeds_and_ends_with_its_window(self):
        host = subprocess.Popen([HOSTWIN, "152", "112"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.procs.append(host)
        wid = int(host.stdout.readline())
        p = self.start("/p", str(wid))
        end, children = time.time() + 10, []
        while time.time() < end and not children:
            tree = sh("xwininfo", "-children", "-id", str(wid))
            children = [l for l in tree.splitlines() if "Velmora" in l]
            time.sleep(0.1)
        self.assertTrue(children, "the saver window must become a child of the preview window")
        self.assertIn("152x112+0+0", children[0])
        self.assertIsNone(p.poll())
        host.stdin.write("quit\n")
        host.stdin.flush()
        self.assertEqual(wait_exit(p, 5), 0, "the preview must end when its window goes away")

    def test_pane_shows_the_still_on_opengl_1_1(self):
        # The display driver of a machine without a graphics driver: OpenGL 1.1, textures only
        # with sides that are powers of two. Mesa then refuses any other size, as that one does.
        host = subprocess.Popen([HOSTWIN, "152", "112"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.procs.append(host)
        wid = int(host.stdout.readline())
        self.env.update(MESA_GL_VERSION_OVERRIDE="1.1", MESA_EXTENSION_OVERRIDE="-GL_ARB_texture_non_power_of_two",
                        MESA_DEBUG="1")
        p = self.start("/p", str(wid))
        still = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "pictures", "preview.jpg")
        ref = subprocess.run(["convert", still, "-resize", "152x112!", "-depth", "8", "rgb:-"], capture_output=True,
                             check=True, timeout=30).stdout
        shot = os.path.join(self.tmp.name, "pane.png")

        def difference():
            # Mapped again, the pane is exposed and drawn whatever the saver's redraw policy.
            sh("xdotool", "windowunmap", "--sync", str(wid))
            sh("xdotool", "windowmap", "--sync", str(wid))
            time.sleep(0.5)
            sh("import", "-window", "root", shot, timeout=20)
            got = subprocess.run(["convert", shot, "-crop", "152x112+10+10", "+repage", "-depth", "8", "rgb:-"],
                                 capture_output=True, check=True, timeout=30).stdout
            return sum(abs(a - b) for a, b in zip(got, ref)) / len(ref), got

        end, diff = time.time() + 15, None
        while time.time() < end and (diff is None or diff[0] >= 12):
            diff = difference()
        mean, got = diff
        self.assertLess(mean, 12, "the pane shows the preview still (mean difference %.1f)" % mean)
        # Not one flat colour: the picture's dark sky and bright land are both there.
        self.assertGreater(max(got) - min(got), 150)
        self.assertIsNone(p.poll())
        host.stdin.write("quit\n")
        host.stdin.flush()
        self.assertEqual(wait_exit(p, 5), 0)
        err = p.stderr.read().decode(errors="replace")
        self.assertNotIn("GL_INVALID", err, "every upload within OpenGL 1.1's limits")

    def test_bad_handle_ends_quietly(self):
        p = self.start("/p", "12345")
        self.assertEqual(wait_exit(p, 5), 0)
        self.assertEqual(saver_windows(), [])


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

    def test_max_fps_holds_the_rate(self):
        # A small window, so the cap and not the machine sets the rate.
        host, wid = self.host_window(320, 240)
        trace = os.path.join(self.tmp.name, "t.jsonl")
        p = self.start("--window-id", str(wid), "--max-fps", "30", "--trace", trace)
        time.sleep(5)
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
        with open(trace) as f:
            steps = [json.loads(l) for l in f]
        late = [s for s in steps if s["newTime"] > 1.0]
        self.assertGreater(len(late), 10)
        rate = (len(late) - 1) / (late[-1]["newTime"] - late[0]["newTime"])
        self.assertLess(rate, 31.5)
        self.assertGreater(rate, 20)

    def test_max_fps_from_the_ini_holds_the_rate(self):
        ini = os.path.join(self.tmp.name, "z.ini")
        with open(ini, "w") as f:
            f.write("[Main]\nMaxFps=20\n")
        with open(self.env["VELMORA_REGISTRY_HKCU"], "w") as f:
            f.write('[SOFTWARE\\velmora\\Zuruzod]\n"INIFile"="%s"\n' % ini)
        host, wid = self.host_window(320, 240)
        trace = os.path.join(self.tmp.name, "t.jsonl")
        p = self.start("--window-id", str(wid), "--trace", trace)
        time.sleep(5)
        p.terminate()
        self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)
        with open(trace) as f:
            steps = [json.loads(l) for l in f]
        late = [s for s in steps if s["newTime"] > 1.0]
        self.assertGreater(len(late), 10)
        rate = (len(late) - 1) / (late[-1]["newTime"] - late[0]["newTime"])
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


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class ConfigureMode(Env):
    def setUp(self):
        super().setUp()
        self.ini = os.path.join(self.tmp.name, "z.ini")
        with open(self.env["VELMORA_REGISTRY_HKCU"], "w") as f:
            f.write('[SOFTWARE\\velmora\\Zuruzod]\n"INIFile"="%s"\n' % self.ini)

    def wait_dialog(self, args):
        end, win = time.time() + 15, None
        while time.time() < end and not win:
            out = sh("xdotool", "search", "--onlyvisible", "--name", "Velmora 3D Screensaver", check=False)
            win = out.split()[0] if out else None
            time.sleep(0.2)
        self.assertIsNotNone(win, "the settings dialog must appear for %s" % args)
        return win

    def test_dialog_shows_and_escape_writes_nothing(self):
        ini = self.ini
        for args in ([], ["/c"], ["/c:1234"], ["-C", "99"]):
            p = self.start(*args)
            win = self.wait_dialog(args)
            time.sleep(0.5)
            # No window manager here: give the dialog the keyboard focus directly, wherever
            # earlier tests left the pointer.
            sh("xdotool", "windowfocus", "--sync", win, check=False)
            sh("xdotool", "key", "Escape", check=False)
            self.assertEqual(wait_exit(p, 5), 0, args)
            self.assertFalse(os.path.exists(ini), "Esc writes nothing")

    def test_sigterm_and_sigint_end_the_dialog_and_write_nothing(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            p = self.start("/c")
            self.wait_dialog(sig.name)
            p.send_signal(sig)
            self.assertEqual(wait_exit(p, 5), -sig, "%s must end the dialog, then the program by it" % sig.name)
            self.assertFalse(os.path.exists(self.ini), "%s writes nothing" % sig.name)


class Recording(Env):
    def test_lit_hemisphere_faces_the_sun(self):
        out = os.path.join(self.tmp.name, "frames")
        trace = os.path.join(self.tmp.name, "trace.jsonl")
        p = subprocess.run([SAVER, "--record", out, "--size", "1280x720", "--frames", "30", "--every", "30",
                            "--start-utc", "2026-06-21T13:44:00Z", "--trace", trace,
                            "--hide-gl-extension", "GL_ARB_texture_env_combine"],
                           env=self.env, capture_output=True, text=True, timeout=120)
        self.assertEqual(p.returncode, 0, p.stderr)
        frames = sorted(os.listdir(out))
        self.assertEqual(frames, ["frame-00030.png"])
        with open(trace) as f:
            steps = [json.loads(l) for l in f]
        self.assertEqual(len(steps), 30)
        self.assertAlmostEqual(steps[0]["newTime"], 1 / 60)
        self.assertAlmostEqual(steps[0]["deltaTime"], steps[0]["newTime"])
        self.assertEqual(steps[0]["CameraMeridian"], 244)
        w, h, rows = read_png_rgb(os.path.join(out, frames[0]))
        self.assertEqual((w, h), (1280, 720))
        # World +Z appears on the camera's right when the camera's x is negative.
        cam_x = steps[-1]["camera"][0]
        # At 13:44 UTC the camera (meridian 244) looks at the terminator side on: +Z is to its
        # right. Without the night lights, the far side is the dimmed day map. Two bands of the
        # globe either side of its centre, clear of the HUD.
        right = brightness(rows, 820, 900, 300, 450)
        left = brightness(rows, 400, 480, 300, 450)
        lit, dark = (right, left) if cam_x < 0 else (left, right)
        self.assertGreater(lit, dark + 20, "the side towards +Z must be the lit one")

    def test_burn_in_care_moves_the_clock_a_little(self):
        """Over 40 minutes of show time the clock takes several places within 40 px with burn-in
        care, one without; the clock's pixels are where the trace says."""
        def record(*flags):
            out = os.path.join(self.tmp.name, "burn-in%d" % len(flags))
            trace = out + ".jsonl"
            p = subprocess.run([SAVER, "--record", out, "--size", "640x360", "--fps", "1", "--frames", "2400",
                                "--every", "300", "--start-utc", "2026-06-21T12:00:00Z", "--trace", trace, *flags],
                               env=self.env, capture_output=True, text=True, timeout=120)
            self.assertEqual(p.returncode, 0, p.stderr)
            with open(trace) as f:
                steps = [json.loads(l) for l in f]
            self.assertEqual(len(steps), 2400)
            return out, steps

        def places(steps):
            return {(s["GLTimeText"]["x"], s["GLTimeText"]["y"]) for s in steps}

        _, still = record()
        self.assertEqual(len(places(still)), 1)
        out, steps = record("--burn-in-care")
        seen = places(steps)
        self.assertGreaterEqual(len(seen), 3)
        self.assertLessEqual(max(((ax - bx) ** 2 + (ay - by) ** 2) ** 0.5 for ax, ay in seen for bx, by in seen), 40)

        def clock_pixels(frame, at):
            # The clock's bright text, relative to the place given.
            _, _, rows = read_png_rgb(os.path.join(out, "frame-%05d.png" % frame))
            cx, cy = int(at[0]), int(at[1])
            return {(x - cx, y - cy) for y in range(cy - 4, cy + 30) for x in range(cx - 4, cx + 160)
                    if min(rows[y][3 * x:3 * x + 3]) > 170}

        def overlap(a, b):
            return len(a & b) / max(1, len(a | b))

        # The two written frames whose clocks stand farthest apart.
        at = {k: (steps[k - 1]["GLTimeText"]["x"], steps[k - 1]["GLTimeText"]["y"]) for k in range(300, 2401, 300)}
        first, second = max(((a, b) for a in at for b in at if a < b),
                            key=lambda ab: (at[ab[0]][0] - at[ab[1]][0]) ** 2 + (at[ab[0]][1] - at[ab[1]][1]) ** 2)
        a = clock_pixels(first, at[first])
        self.assertGreater(len(a), 100, "the clock is drawn")
        where_traced = overlap(a, clock_pixels(second, at[second]))
        where_it_was = overlap(a, clock_pixels(second, at[first]))
        self.assertGreater(where_traced, 0.5, (first, second, at[first], at[second]))
        self.assertLess(where_it_was, where_traced - 0.2, (first, second, at[first], at[second]))

    def test_settings_come_from_the_ini_file_named_in_the_registry(self):
        ini = os.path.join(self.tmp.name, "my settings.ini")
        with open(ini, "w") as f:
            f.write("[main]\r\n cameraspeed = 3 \r\nShowSeconds=20\r\n[Misc]\r\nShowFPS=1\r\n")
        with open(self.env["VELMORA_REGISTRY_HKCU"], "w") as f:
            f.write('[SOFTWARE\\velmora\\Zuruzod]\n"INIFile"="%s"\n' % ini)
        trace = os.path.join(self.tmp.name, "trace.jsonl")
        # Relative paths keep their meaning although the show runs in the program's folder.
        p = subprocess.run([SAVER, "--record", "f", "--size", "320x240",
                            "--frames", "3", "--every", "3", "--trace", "trace.jsonl"],
                           env=self.env, capture_output=True, text=True, timeout=60, cwd=self.tmp.name)
        self.assertTrue(os.path.exists(os.path.join(self.tmp.name, "f", "frame-00003.png")))
        self.assertEqual(p.returncode, 0, p.stderr)
        with open(trace) as f:
            steps = [json.loads(l) for l in f]
        self.assertEqual(steps[0]["OrbitSpeed"], 12)
        self.assertTrue(steps[0]["GLFPSText"]["visible"])
        with open(ini) as f:
            self.assertIn("cameraspeed = 3", f.read())  # reading never rewrites the file

    def test_flags_override_the_ini(self):
        ini = os.path.join(self.tmp.name, "z.ini")
        with open(ini, "w") as f:
            f.write("[Main]\nCameraSpeed=1\nShowSeconds=10\n")
        with open(self.env["VELMORA_REGISTRY_HKCU"], "w") as f:
            f.write('[SOFTWARE\\velmora\\Zuruzod]\n"INIFile"="%s"\n' % ini)
        trace = os.path.join(self.tmp.name, "trace.jsonl")
        p = subprocess.run([SAVER, "--record", os.path.join(self.tmp.name, "f"), "--size", "320x240", "--frames", "2",
                            "--every", "100", "--trace", trace, "--camera-speed", "3", "--seconds-per-site", "20",
                            "--fps"], env=self.env, capture_output=True, text=True, timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        with open(trace) as f:
            step = json.loads(f.readline())
        self.assertEqual((step["OrbitRate"], step["ShowSeconds"]), (12, 20))
        self.assertTrue(step["GLFPSText"]["visible"])

    def test_no_flash_comes_from_the_ini_or_the_flag(self):
        ini = os.path.join(self.tmp.name, "z.ini")
        with open(self.env["VELMORA_REGISTRY_HKCU"], "w") as f:
            f.write('[SOFTWARE\\velmora\\Zuruzod]\n"INIFile"="%s"\n' % ini)
        trace = os.path.join(self.tmp.name, "trace.jsonl")
        # (file, flags, calm): the sun flare pulses between 93 and 107 unless calm.
        for content, flags, calm in (("[Main]\nNoFlash=0\n", [], False), ("[Main]\nNoFlash=1\n", [], True),
                                     ("[Main]\nNoFlash=0\n", ["--no-flash"], True)):
            with self.subTest(content=content, flags=flags):
                with open(ini, "w") as f:
                    f.write(content)
                p = subprocess.run([SAVER, "--record", os.path.join(self.tmp.name, "f"), "--size", "320x240",
                                    "--frames", "120", "--every", "1000", "--trace", trace, *flags],
                                   env=self.env, capture_output=True, text=True, timeout=60)
                self.assertEqual(p.returncode, 0, p.stderr)
                with open(trace) as f:
                    sizes = {json.loads(l)["sunFlareSize"] for l in f}
                self.assertEqual(sizes == {100}, calm, sorted(sizes)[:5])

    def test_no_display_is_a_clear_error(self):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        for args in (["/s"], ["/c"], ["/p", "1234"]):
            p = subprocess.run([SAVER, *args], env=env, capture_output=True, text=True, timeout=20)
            self.assertEqual(p.returncode, 1, args)
            self.assertIn("display", p.stderr)

    def test_bad_arguments_give_a_clear_error(self):
        for args in (["--record"], ["--size", "12"], ["--fps", "0"], ["--start-utc", "noon"], ["--bogus"],
                     ["--camera-speed", "0"], ["--seconds-per-site", "-3"], ["--window-id", "zz"], ["--max-fps", "x"]):
            p = subprocess.run([SAVER, *args], env=self.env, capture_output=True, text=True, timeout=10)
            self.assertEqual(p.returncode, 2, args)
            self.assertIn("velmora3d:", p.stderr)


if __name__ == "__main__":
    run_tests()
