# SPDX-License-Identifier: MIT
"""Under Wine: the full-screen run and the command line's arguments."""
import json
import os
import re
import subprocess
import time

from wine_harness import (
    ASSETS, WIDTH, HEIGHT, TITLE, World, run, wait_until, restart_wine, win, unix, saver,
    HostWindow, exit_code, read_lines, trace_lines, trace_steps, visible_windows, geometry, screenshot,
    picture_match, bright_fraction, key, reg, Saver
)
from saver_testlib import soft_edge_share  # noqa: E402  (the harness puts its folder on the path)


class RunMode(Saver):
    def test_full_screen_show_second_instance_and_key(self):
        t0 = time.monotonic()
        # The camera's start, and so the stars in the corners, turn with the hour: one hour, always.
        first = saver("/s", "--trace", win("run.jsonl"), clock="2027-01-01 18:40:00")
        self.assertTrue(wait_until(lambda: trace_lines("run.jsonl") >= 1, 60), "no frame step")
        World.timings["start to first frame step"] = time.monotonic() - t0
        # The second step is written after the first frame has been drawn and shown.
        self.assertTrue(wait_until(lambda: trace_lines("run.jsonl") >= 2, 30), "no second frame step")
        World.timings["start to first frame shown"] = time.monotonic() - t0

        wins = wait_until(visible_windows, 10)
        self.assertEqual(len(wins), 1)
        self.assertEqual(geometry(wins[0]), (0, 0, WIDTH, HEIGHT), "borderless over the whole screen")
        # Let the textures arrive and the first HUD refresh pass: judged only once they have (an
        # unchecked wait let a loaded machine judge an earlier frame).
        self.assertTrue(wait_until(lambda: trace_lines("run.jsonl") >= 15, 60), "fewer than 15 frame steps")
        _, _, rgb = screenshot("run-mode")
        # North America sits in this box at start-up whatever the hour: lit land by day, city
        # lights by night; the corners show the stars, sparse points on black.
        globe = bright_fraction(rgb, (560, 120, 800, 260))
        self.assertGreater(globe, 0.05, "globe present")
        for box in ((0, 0, 240, 160), (1040, 0, 1280, 160), (0, 200, 240, 360)):
            stars = bright_fraction(rgb, box)
            self.assertGreater(stars, 0.0005, "stars in %s" % (box,))
            self.assertLess(stars, 0.03, "only points of light in %s" % (box,))

        steps = [json.loads(l) for l in read_lines(unix("run.jsonl"))]
        World.timings["frame steps per second"] = (len(steps) - 1) / (steps[-1]["newTime"] - steps[0]["newTime"])

        t1 = time.monotonic()
        second = saver("/s")
        self.assertEqual(exit_code(second, 20), 0, "a second run-mode instance ends at once")
        World.timings["second instance start to end"] = time.monotonic() - t1
        self.assertIsNone(first.poll(), "the first instance is left running")
        self.assertEqual(visible_windows(), wins)
        steps = trace_lines("run.jsonl")
        self.assertTrue(wait_until(lambda: trace_lines("run.jsonl") > steps, 15), "the first one still draws")

        key("a")
        self.assertEqual(exit_code(first, 10), 0, "a character key ends the saver")

    def test_another_program_taking_the_focus_ends_it(self):
        # Typing would go to that program behind the top-most saver: the saver ends instead.
        p = saver("/s", "--trace", win("focus.jsonl"))
        self.assertTrue(wait_until(lambda: trace_lines("focus.jsonl") >= 5, 60), "no frames")
        time.sleep(1.0)
        self.assertIsNone(p.poll(), "it runs on while it has the focus")
        other = subprocess.Popen(["wine", "notepad"], env=World.env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        World.procs.append(other)
        t0 = time.monotonic()
        self.assertEqual(exit_code(p, 5), 0, "ended within 5 s of losing the focus")
        World.timings["focus lost to end"] = time.monotonic() - t0
        other.kill()
        other.wait(10)

    def test_two_monitors_each_show_a_globe_of_their_own(self):
        # Wine's X11 driver takes its monitors from RandR's outputs, and Xvfb has one; with
        # XRandR off it reads Xinerama, which the server builds from the RandR monitors set here.
        half = WIDTH // 2
        run(["xrandr", "--setmonitor", "left", "%d/169x%d/190+0+0" % (half, HEIGHT), "screen"])
        self.addCleanup(restart_wine)
        self.addCleanup(run, ["xrandr", "--delmonitor", "left"], check=False)
        run(["xrandr", "--setmonitor", "right", "%d/169x%d/190+%d+0" % (half, HEIGHT, half), "none"])
        self.addCleanup(run, ["xrandr", "--delmonitor", "right"], check=False)
        self.addCleanup(reg, "delete", r"HKCU\Software\Wine\X11 Driver", "/v", "UseXRandR", "/f")
        reg("add", r"HKCU\Software\Wine\X11 Driver", "/v", "UseXRandR", "/d", "N", "/f")
        restart_wine()
        # The globes are found by their lit pixels, so the show starts at an hour when the
        # tour's first site (North America) lies in daylight, whatever the hour of the run.
        p = saver("/s", "--trace", win("monitors.jsonl"), clock="2027-01-01 18:40:00")
        self.assertTrue(wait_until(lambda: trace_lines("monitors.jsonl") >= 15, 60), "no frames")
        _, _, rgb = screenshot("two-monitors")
        key("a")
        self.assertEqual(exit_code(p, 10), 0)
        # The globe's columns: lit in most rows of the middle third (stars are single points).
        rows = range(HEIGHT // 3, 2 * HEIGHT // 3)
        lit = [sum(1 for y in rows if max(rgb[(y * WIDTH + x) * 3:(y * WIDTH + x) * 3 + 3]) > 8) / len(rows)
               for x in range(WIDTH)]
        for name, x0 in (("left", 0), ("right", half)):
            globe = [x for x in range(x0, x0 + half) if lit[x] > 0.5]
            self.assertGreater(len(globe), half // 4, "a globe on the %s monitor" % name)
            centre = (globe[0] + globe[-1]) / 2
            self.assertLess(abs(centre - (x0 + half / 2)), half * 0.05, "centred on the %s monitor" % name)
            self.assertTrue(globe[0] > x0 and globe[-1] < x0 + half - 1, "inside the %s monitor" % name)

    def test_forced_samples_smooth_the_limb(self):
        # Through WGL: the globe's edge drawn with four samples is resolved into the full-screen
        # window; with one it stays hard. The hour lights the top of the limb.
        shares = {}
        for samples in ("0", "4"):
            trace = "samples%s.jsonl" % samples
            p = saver("/s", "--gl-samples", samples, "--trace", win(trace), clock="2026-03-20 19:44:00")
            self.assertTrue(wait_until(lambda: trace_lines(trace) >= 15, 60), "no frames")
            _, _, rgb = screenshot("samples-" + samples)
            key("a")
            self.assertEqual(exit_code(p, 10), 0)
            rows = [rgb[y * WIDTH * 3:(y + 1) * WIDTH * 3] for y in range(HEIGHT)]
            shares[samples] = soft_edge_share(WIDTH, HEIGHT, rows)
        (hard, n0), (soft, n4) = shares["0"], shares["4"]
        self.assertGreater(min(n0, n4), 40, "the lit limb is in view")
        self.assertGreater(soft, 0.35, "a smooth edge")
        self.assertGreater(soft, hard + 0.3, "smoother than with one sample (%.2f)" % hard)

    def test_first_visit_at_192_dpi_shows_the_2x_site_picture(self):
        # A 2x site picture is decoded (by WIC) when a dense view first shows it, in the first
        # frame of the visit's presenting phase; from then on the panel holds that picture, not
        # a grey box (nothing decoded) nor the 1x one enlarged (a failed 2x decode).
        reg("add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", "192", "/f")
        self.addCleanup(reg, "delete", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/f")
        p = saver("/s", "--trace", win("dense.jsonl"))
        presenting = lambda: [s for s in trace_steps("dense.jsonl") if s["ShowPhase"] == 4]
        # Each step is written before its frame is drawn: two more steps and the first
        # presenting frame has been shown.
        self.assertTrue(wait_until(lambda: len(presenting()) >= 3, 90), "no site visit")
        shot = screenshot("first-visit-192-dpi")
        after = presenting()[-1]
        key("a")
        self.assertEqual(exit_code(p, 10), 0)
        first = presenting()[0]
        self.assertTrue(all(s["CurrentWonder"] == first["CurrentWonder"] for s in presenting()), "one visit")
        self.assertLess(after["SiteTime"], after["ShowSeconds"] - 1, "shot taken while the picture is shown")
        with open(os.path.join(os.path.dirname(ASSETS), "src", "scene", "sites.txt")) as f:
            sites = [l.split("|")[0].strip() for l in f if l.strip() and not l.startswith("#")]
        site = os.path.join(ASSETS, "pictures", "sites", sites[first["CurrentWonder"]])
        # The picture is drawn where the trace's box says (a panel that would not fit this
        # screen's 640x360 HUD shrinks); its upper rows, clear of the banner and title drawn
        # with it, are compared at the picture's alpha, whichever of the materials' alphas it has.
        left, top, size = (round(v) for v in after["WonderPictureSprite"]["box"][:3])
        shown = ("-resize", "%dx%d!" % (size, size), "-crop", "%dx%d+0+0" % (size, size * 300 // 512), "+repage")
        match = lambda path, *opts: min(picture_match(shot, (left - 1, top - 1), path, 3, *opts, *shown, "-evaluate",
                                                      "multiply", str(alpha))
                                        for alpha in (0.75, 0.8, 0.85, 0.9))
        sharp = match(site + "_2x.jpg")
        grey = match(site + ".jpg", "-fill", "gray50", "-colorize", "100")
        self.assertLess(sharp[0], 6, (sharp, size))
        self.assertGreater(grey[0], sharp[0] + 10, (grey, sharp))
        # Drawn larger than the 1x picture, the 2x one is sharper than the 1x enlarged would be.
        if size > 300:
            enlarged = match(site + ".jpg", "-filter", "triangle", "-resize", "200%")
            self.assertGreater(enlarged[0], sharp[0] + 1, (enlarged, sharp))

    def test_one_pixel_move_ends_at_next_poll_without_password_component(self):
        # The settings ask for the password, but Wine has no "password.cpl": the saver must close.
        reg("add", r"HKCU\Control Panel\Desktop", "/v", "ScreenSaveUsePassword", "/t", "REG_DWORD", "/d", "1", "/f")
        self.addCleanup(reg, "delete", r"HKCU\Control Panel\Desktop", "/v", "ScreenSaveUsePassword", "/f")
        p = saver("/s", "--trace", win("poll.jsonl"), debug="-all,warn+module")
        self.assertTrue(wait_until(lambda: trace_lines("poll.jsonl") >= 2, 60), "no frames")
        time.sleep(1.2)  # two polls without movement
        self.assertIsNone(p.poll(), "a still cursor does not end the saver")
        key("shift")  # no character
        time.sleep(1.0)
        self.assertIsNone(p.poll(), "Shift alone does not end the saver")

        run(["xdotool", "mousemove_relative", "1", "0"])
        t0 = time.monotonic()
        self.assertEqual(exit_code(p, 10), 0, "a one-pixel move ends the saver")
        World.timings["one-pixel move to end"] = time.monotonic() - t0
        self.assertLess(time.monotonic() - t0, 3.0, "ended at the next 500 ms poll")
        with open(p.err_path) as f:
            log = f.read()
        # Looked for only in the system folder, never by a bare name.
        self.assertRegex(log, r'Failed to load module L"C:\\\\windows\\\\system32\\\\password\.cpl"')


class Arguments(Saver):
    def test_unknown_arguments_follow_the_mode_rule(self):
        # Options of other platforms are no options here: "--record x" runs, as "/x 1" would.
        for args in (("--bogus",), ("--record", "out")):
            with self.subTest(args=args):
                trace = "args-%d.jsonl" % len(args)
                p = saver(*args, "--trace", win(trace))
                self.assertTrue(wait_until(lambda: trace_lines(trace) >= 2, 60), "run mode draws frames")
                wins = wait_until(visible_windows, 10)
                self.assertEqual([geometry(w) for w in wins], [(0, 0, WIDTH, HEIGHT)], "full screen, no error box")
                key("a")
                self.assertEqual(exit_code(p, 10), 0)


    def test_usage_lines_up_in_a_fixed_width_font(self):
        host = HostWindow()
        self.addCleanup(host.close)
        for args, code in ((("--help",), 0), (("--camera-speed", "fast"), 2)):
            with self.subTest(args=args):
                p = saver(*args)
                self.assertTrue(wait_until(visible_windows, 30), "the usage is shown")
                if code:
                    screenshot("usage-after-error")
                fixed, lines = host.text(TITLE)
                self.assertTrue(fixed, "a fixed-width font, in which the columns of spaces line up")
                usage = [l for l in lines if l.startswith("Usage: Velmora3D.scr")]
                self.assertEqual(len(usage), 1, lines)
                described = [l for l in lines if re.match(r"  (/s|/p HWND|--fps) +\S", l)]
                self.assertEqual(len(described), 3, lines)
                self.assertEqual(len({re.match(r"  \S+( \S+)? +", l).end() for l in described}), 1,
                                 "one column for the descriptions")
                if code:
                    self.assertIn("fast", lines[0], "the error comes first")
                key("Return")
                self.assertEqual(exit_code(p, 10), code)
