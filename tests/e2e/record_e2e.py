# SPDX-License-Identifier: MIT
"""Recorded frames end to end: the lit side, burn-in care, settings from the file and the flags, clear errors."""
import json
import os
import subprocess

from e2e_harness import SAVER, brightness, Env
from saver_testlib import read_png_rgb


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
        ini = self.settings_file("[main]\r\n cameraspeed = 3 \r\nShowSeconds=20\r\n[Misc]\r\nShowFPS=1\r\n",
                                 "my settings.ini")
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
        self.settings_file("[Main]\nCameraSpeed=1\nShowSeconds=10\n")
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
        ini = self.settings_file()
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
