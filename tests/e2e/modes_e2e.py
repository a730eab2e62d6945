# SPDX-License-Identifier: MIT
"""The run, preview and configure modes end to end: how each starts, draws and ends."""
import os
import signal
import subprocess
import time
import unittest

from e2e_harness import HOSTWIN, sh, saver_windows, geometry, Env
from saver_testlib import stuck_report, wait_exit


def window_quarter_means(wid, shot):
    """Mean brightness of each quarter of an X window's content (top left, top right, bottom left,
    bottom right), from a screenshot through ImageMagick."""
    if subprocess.run(["import", "-window", str(wid), "png24:" + shot], capture_output=True, timeout=20).returncode:
        return [0.0] * 4
    out = subprocess.run(["convert", shot, "-crop", "2x2@", "+repage", "-colorspace", "gray", "-format",
                          "%[fx:mean*255] ", "info:"], capture_output=True, text=True, timeout=20).stdout
    values = [float(v) for v in out.split()]
    return values if len(values) == 4 else [0.0] * 4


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

    def test_the_pane_shows_the_preview_picture_in_every_quarter(self):
        # A settings dialog's pane, a manager's preview and a large one: the picture must fill
        # each, though the pane's first size reaches the program only after its window exists.
        for w, h in ((152, 112), (400, 300), (1280, 720)):
            with self.subTest(size=f"{w}x{h}"):
                host = subprocess.Popen([HOSTWIN, str(w), str(h)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)
                self.procs.append(host)
                wid = int(host.stdout.readline())
                p = self.start("/p", str(wid))
                shot = os.path.join(self.tmp.name, f"preview-{w}x{h}.png")
                quarters, end = [0.0] * 4, time.time() + 20
                while time.time() < end and min(quarters) <= 12:
                    time.sleep(0.3)
                    quarters = window_quarter_means(wid, shot)
                # Stars, globe and logo light every quarter; a picture drawn for another size
                # leaves at least one of them black.
                self.assertGreater(min(quarters), 12, f"quarter means {quarters}")
                self.assertIsNone(p.poll())
                host.stdin.write("quit\n")
                host.stdin.flush()
                self.assertEqual(wait_exit(p, 5), 0)

    def test_bad_handle_ends_quietly(self):
        p = self.start("/p", "12345")
        self.assertEqual(wait_exit(p, 5), 0)
        self.assertEqual(saver_windows(), [])


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class ConfigureMode(Env):
    def setUp(self):
        super().setUp()
        self.ini = self.settings_file()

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
