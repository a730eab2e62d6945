# SPDX-License-Identifier: MIT
"""Faults of the files the saver writes or reads: ownership, damaged assets, failed writes, the lock folder."""
import fcntl
import json
import os
import resource
import shutil
import signal
import stat
import subprocess
import time
import unittest

from faults_harness import (
    SAVER, SAVER_JUNK, digest, read_trace, fault_user, as_user, start_xvfb, registry_text, Env
)
from saver_testlib import end_processes, read_png_rgb, wait_exit  # noqa: E402  (the harness puts its folder on the path)


class SaveOwnership(Env):
    """A save replaces a file with a new one: it must keep the old one's owner and mode, and
    where it cannot (only the superuser may give a file away) it must not replace it at all.
    The user's registry stands for every saved file: the settings lookup stores its path there."""

    def setUp(self):
        super().setUp()
        self.user = fault_user()
        if not self.user:
            self.skipTest("needs the superuser, useradd and setpriv")
        # The machine registry cannot be written, so the path goes to the user's file.
        self.write("not-a-folder", b"x")
        self.env["VELMORA_REGISTRY_HKLM"] = self.path("not-a-folder", "registry")

    def owner_and_mode(self, path):
        st = os.stat(path)
        return st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)

    def test_the_superuser_saving_a_users_file_leaves_it_theirs(self):
        for mode in (0o444, 0o640):
            with self.subTest(mode=oct(mode)):
                hkcu = self.write("hkcu", registry_text([("Other", "keep me")]), mode=mode)
                os.chown(hkcu, self.user.pw_uid, self.user.pw_gid)
                self.record(frames=1)
                with open(hkcu, "rb") as f:
                    text = f.read().decode()
                self.assertIn('"INIFile"=', text)
                self.assertIn('"Other"="keep me"', text)
                self.assertEqual(self.owner_and_mode(hkcu), (self.user.pw_uid, self.user.pw_gid, mode))

    def test_a_user_never_takes_over_a_file_they_may_rewrite_but_not_own(self):
        # A shared folder where the user may replace files, holding one that is the superuser's.
        os.chmod(self.tmp, 0o755)
        for d in ("shared", "home", "frames-out"):
            os.makedirs(self.path(d), exist_ok=True)
            os.chmod(self.path(d), 0o777)
        hkcu = self.write("shared/hkcu", registry_text([("Other", "keep me")]), mode=0o666)
        self.env.update(VELMORA_REGISTRY_HKCU=hkcu, HOME=self.path("home"), XDG_CACHE_HOME=self.path("home"),
                        XDG_CONFIG_HOME=self.path("home", "config"), XDG_RUNTIME_DIR=self.path("home"))
        before = digest(hkcu)
        out, trace = self.path("frames-out", "f"), self.path("frames-out", "t.jsonl")
        p = subprocess.run([*as_user(self.user), SAVER, "--record", out, "--size", "64x64", "--frames", "1",
                            "--trace", trace], env=self.env, cwd=self.tmp, capture_output=True, text=True, timeout=120)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(digest(hkcu), before, "the file is left as it was")
        self.assertEqual(self.owner_and_mode(hkcu), (0, 0, 0o666))
        self.assertEqual(sorted(os.listdir(self.path("shared"))), ["hkcu"], "no temporary file is left")


class DamagedAssets(Env):
    """A build whose Day map is cut off, whose Night map and time font are random bytes, whose
    detail font lost its last bytes and whose star catalogue lost its first byte: the globe is
    plain, the HUD texts use the system font, the sky is the random one, and the show is the
    same. The probes compare one frame of it with the same frame of the normal build."""

    def frame(self, binary):
        _, steps = self.record(binary=binary, frames=30, size="1280x720", every=30)
        _, _, rows = read_png_rgb(self.path("frames", "frame-00030.png"))
        return steps, rows

    @staticmethod
    def globe_texture(rows):
        """Colour spread and second differences over a lit patch of the globe."""
        spread = rough = n = 0
        for y in range(380, 460, 2):
            row = rows[y]
            for x in range(800, 890, 2):
                a, b, c = row[3 * x:3 * x + 3], row[3 * x + 3:3 * x + 6], row[3 * x + 6:3 * x + 9]
                spread += max(a) - min(a)
                rough += sum(abs(a[i] - 2 * b[i] + c[i]) for i in range(3))
                n += 1
        return spread / n, rough / n

    @staticmethod
    def text_box(rows, x0, x1, y0, y1):
        """Rows and columns of a text: those with several bright pixels (a star has one or two)."""
        bright = [[x for x in range(x0, x1) if max(rows[y][3 * x:3 * x + 3]) > 150] for y in range(y0, y1)]
        ys = [y0 + i for i, xs in enumerate(bright) if len(xs) >= 6]
        xs = [x for line in bright if len(line) >= 6 for x in line]
        return (ys[-1] - ys[0] + 1, max(xs) - min(xs) + 1) if ys else (0, 0)

    @staticmethod
    def bluish_stars(rows):
        """Pixels of the sky left of the globe that are clearly blue: hot catalogue stars."""
        return sum(1 for row in rows for x in range(0, 330) if row[3 * x + 2] > row[3 * x] + 12 and row[3 * x + 2] > 40)

    @unittest.skipUnless(SAVER_JUNK, "needs the damaged-asset build")
    def test_each_asset_takes_its_fallback(self):
        good_steps, good = self.frame(SAVER)
        junk_steps, junk = self.frame(SAVER_JUNK)
        self.assertEqual(len(junk_steps), 30)
        # The show itself does not depend on the assets.
        self.assertEqual([s["CameraMeridian"] for s in junk_steps], [s["CameraMeridian"] for s in good_steps])

        # Day: the map's colours and coasts, or plain grey shading.
        good_spread, good_rough = self.globe_texture(good)
        junk_spread, junk_rough = self.globe_texture(junk)
        self.assertGreater(good_spread, 15)
        self.assertGreater(good_rough, 4)
        self.assertLess(junk_spread, 3, "a plain grey globe")
        self.assertLess(junk_rough, 2, "smooth shading, no map")

        # TIME_FONT: the clock in the 28-pixel stored face, or in the 12-pixel system font.
        t = junk_steps[-1]["GLTimeText"]
        self.assertEqual((t["x"], t["y"]), (good_steps[-1]["GLTimeText"]["x"], good_steps[-1]["GLTimeText"]["y"]))
        x, y = int(t["x"]), int(t["y"])
        good_clock = self.text_box(good, x - 10, x + 200, y - 5, y + 40)
        junk_clock = self.text_box(junk, x - 10, x + 200, y - 5, y + 40)
        self.assertGreater(good_clock[0], 14)
        self.assertLess(junk_clock[0], good_clock[0] * 0.75, "clock %s against %s" % (junk_clock, good_clock))
        self.assertLess(junk_clock[1], good_clock[1] * 0.75)

        # DETAIL_FONT: the banner's face and scale change, its text does not.
        b = good_steps[-1]["BannerText"]
        self.assertTrue(b["visible"])
        self.assertEqual(junk_steps[-1]["BannerText"]["text"], b["text"])
        bx, by = int(b["x"]), int(b["y"])
        self.assertNotEqual(self.text_box(junk, bx - 400, bx + 400, by - 5, by + 20),
                            self.text_box(good, bx - 400, bx + 400, by - 5, by + 20))

        # STAR_FIELD: hot blue stars of the catalogue, or only the white and yellow random ones.
        self.assertGreater(self.bluish_stars(good), 10)
        self.assertEqual(self.bluish_stars(junk), 0)


class SystemReasons(Env):
    """The system's reasons for a failed write are judged in the C locale: in another one the
    system gives them in its own language."""

    def setUp(self):
        super().setUp()
        self.env["LC_ALL"] = "C.UTF-8"


class WriteErrors(SystemReasons):
    """Every write of a recording is checked: a trace or a frame that cannot be written is
    reported with the system's reason and the run ends with status 1; a frame is never left cut
    short under its own name; a reader that goes away is a write error, not a fatal signal; an
    interrupted recording says so."""

    def run_record(self, *args, file_size=None, frames=3):
        out = self.path("frames")
        shutil.rmtree(out, ignore_errors=True)

        def limit():
            # A disk that fills up: writes past the size fail (and the signal that would end
            # the process at once is ignored, as on a real full disk no signal comes).
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))

        return subprocess.run([SAVER, "--record", out, "--size", "320x240", "--frames", str(frames),
                               "--start-utc", "2026-06-21T13:44:00Z", *args], env=self.env, cwd=self.tmp,
                              capture_output=True, text=True, timeout=120, preexec_fn=limit if file_size else None)

    def test_failed_writes_are_reported_and_end_the_run(self):
        trace, frames = self.path("trace.jsonl"), self.path("frames")
        cases = [
            ("trace on a full device", ("--trace", "/dev/full", "--every", "1000"), None,
             "cannot write the trace file /dev/full: No space left on device"),
            ("trace on a disk that fills up", ("--trace", trace, "--every", "1000"), 40000,
             "cannot write the trace file %s: File too large" % trace),
            ("frames on a disk that fills up", ("--every", "1",), 20000,
             "cannot write %s: File too large" % os.path.join(frames, "frame-00001.png")),
        ]
        for name, args, file_size, message in cases:
            with self.subTest(name):
                p = self.run_record(*args, file_size=file_size, frames=200 if "trace" in name else 3)
                self.assertEqual(p.returncode, 1, p.stderr)
                self.assertIn("velmora3d: " + message, p.stderr)
                self.assertNotIn("wrote", p.stdout)
                # Only whole pictures under their names, and no temporary files left.
                for n in os.listdir(frames):
                    self.assertRegex(n, r"^frame-\d{5}\.png$")
                    read_png_rgb(os.path.join(frames, n))
                if os.path.exists(trace):
                    with open(trace, "rb") as f:
                        lines = f.read().split(b"\n")[:-1]
                    self.assertTrue(lines and all(json.loads(l) for l in lines))
                    os.unlink(trace)

    def test_a_trace_reader_that_goes_away_is_a_write_error(self):
        p = subprocess.Popen([SAVER, "--record", self.path("frames"), "--size", "64x64", "--frames", "100000",
                              "--every", "100000", "--trace", "/dev/stdout"], env=self.env, cwd=self.tmp,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(p)
        self.assertTrue(json.loads(p.stdout.readline()))
        p.stdout.close()
        self.assertEqual(wait_exit(p, 30), 1, "status 1, not the end by SIGPIPE")
        self.assertIn("cannot write the trace file /dev/stdout: Broken pipe", p.stderr.read().decode())

    def test_an_interrupted_recording_says_so(self):
        frames = self.path("frames")
        p = self.start("--record", frames, "--size", "64x64", "--frames", "100000", "--every", "1")
        end = time.time() + 60
        while time.time() < end and not os.path.exists(os.path.join(frames, "frame-00005.png")):
            time.sleep(0.05)
        p.send_signal(signal.SIGINT)
        # It says so, then ends by the signal, as an interrupted program does.
        self.assertEqual(wait_exit(p, 10), -signal.SIGINT)
        self.assertRegex(self.stderr(p), r"recording interrupted after \d+ of 100000 frames")
        with open(self.path("out-0"), "rb") as f:
            self.assertNotIn(b"wrote", f.read())
        names = sorted(os.listdir(frames))
        self.assertGreaterEqual(len(names), 5)
        for n in names:
            self.assertRegex(n, r"^frame-\d{5}\.png$")
            read_png_rgb(os.path.join(frames, n))


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class WriteErrorsLive(SystemReasons):
    def test_a_trace_that_cannot_be_opened_ends_the_run_and_no_planted_link_is_followed(self):
        user = fault_user()
        self.assertIsNotNone(user, "needs the superuser, useradd and setpriv")
        # A shared temporary folder where another user planted a link to one of our files.
        os.chmod(self.tmp, 0o755)
        shared = self.path("shared")
        os.makedirs(shared)
        os.chmod(shared, 0o1777)
        victim = self.write("victim", b"precious\n")
        planted = os.path.join(shared, "t.jsonl")
        os.symlink(victim, planted)
        os.lchown(planted, user.pw_uid, user.pw_gid)
        missing = self.path("no", "such", "t.jsonl")
        cases = [
            ("missing folder", missing, "No such file or directory"),
            ("planted link", planted, "Too many levels of symbolic links"),
        ]
        for mode in (("/s",), ("--record", self.path("frames"), "--size", "64x64", "--frames", "2")):
            for name, trace, reason in cases:
                with self.subTest(mode=mode[0], case=name):
                    p = self.start(*mode, "--trace", trace)
                    self.assertEqual(wait_exit(p, 10), 1, "the run ends with status 1")
                    self.assertIn("velmora3d: cannot write the trace file %s: %s" % (trace, reason), self.stderr(p))
                    with open(victim, "rb") as f:
                        self.assertEqual(f.read(), b"precious\n")
                    end_processes([p])
        # Our own link there is ours to follow.
        os.lchown(planted, 0, 0)
        p = self.start("--record", self.path("frames"), "--size", "64x64", "--frames", "2", "--trace", planted)
        self.assertEqual(wait_exit(p, 30), 0, self.stderr(p))
        self.assertEqual(len(read_trace(victim)), 2)

    def test_a_live_trace_whose_reader_goes_away_ends_with_a_message(self):
        p = subprocess.Popen([SAVER, "--window", "--trace", "/dev/stdout"], env=self.env, cwd=self.tmp,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(p)
        self.assertTrue(json.loads(p.stdout.readline()))
        p.stdout.close()
        self.assertEqual(wait_exit(p, 10), 1, "status 1, not the end by SIGPIPE")
        self.assertIn("cannot write the trace file /dev/stdout: Broken pipe", p.stderr.read().decode())


class LockFolder(Env):
    """Without XDG_RUNTIME_DIR the lock falls back to velmora3d-UID in the temporary folder, a name
    any local user can take first; here the test's own folder stands for /tmp. The saver runs as an unprivileged user; the superuser plays the other user.
    Whatever is there, the saver neither is kept from running nor makes a file through a link."""

    def setUp(self):
        super().setUp()
        self.user = fault_user()
        if not self.user or not shutil.which("Xvfb"):
            self.skipTest("needs the superuser, useradd, setpriv and Xvfb")
        os.chmod(self.tmp, 0o755)
        os.makedirs(self.path("home"), mode=0o777)
        os.chmod(self.path("home"), 0o777)
        _, display = start_xvfb(self, "-ac")
        self.env.pop("XDG_RUNTIME_DIR")
        # A sticky, world-writable folder as /tmp is.
        os.makedirs(self.path("tmp"))
        os.chmod(self.path("tmp"), 0o1777)
        self.env["TMPDIR"] = self.path("tmp")
        self.env.update(DISPLAY=display, HOME=self.path("home"), XDG_CACHE_HOME=self.path("home"),
                        XDG_CONFIG_HOME=self.path("home", "config"),
                        VELMORA_REGISTRY_HKLM=self.path("home", "hklm"), VELMORA_REGISTRY_HKCU=self.path("home", "hkcu"))
        self.lock_dir = self.path("tmp", "velmora3d-%d" % self.user.pw_uid)
        self.lock_name = os.path.join(self.lock_dir, "velmora3d-GLStage__ScreenSaver.lock")
        self.target = self.path("target")
        self.clear()

    def tearDown(self):
        super().tearDown()
        self.clear()

    def clear(self):
        if os.path.islink(self.lock_dir) or os.path.isfile(self.lock_dir):
            os.unlink(self.lock_dir)
        shutil.rmtree(self.lock_dir, ignore_errors=True)

    def saver(self):
        n = len(self.procs)
        with open(self.path("err-%d" % n), "wb") as err:
            p = subprocess.Popen([*as_user(self.user), SAVER, "/s"], env=self.env, cwd=self.tmp,
                                 stdout=subprocess.DEVNULL, stderr=err)
        p.err_path = self.path("err-%d" % n)
        self.procs.append(p)
        return p

    def test_a_folder_someone_else_prepared_is_refused_and_the_saver_runs(self):
        def others_open_folder_with_their_lock_held():
            os.mkdir(self.lock_dir)
            os.chmod(self.lock_dir, 0o777)
            fd = os.open(self.lock_name, os.O_RDWR | os.O_CREAT, 0o666)
            os.fchmod(fd, 0o666)  # so the saver can open it, and wait on it
            fcntl.flock(fd, fcntl.LOCK_EX)
            return fd

        def others_open_folder_with_the_lock_a_link():
            os.mkdir(self.lock_dir)
            os.chmod(self.lock_dir, 0o777)
            os.symlink(self.target, self.lock_name)

        def users_folder_with_a_planted_link():
            os.mkdir(self.lock_dir, 0o700)
            os.chown(self.lock_dir, self.user.pw_uid, self.user.pw_gid)
            os.symlink(self.target, self.lock_name)

        def a_link_to_a_private_folder():
            os.mkdir(self.path("elsewhere"), 0o700)
            os.chown(self.path("elsewhere"), self.user.pw_uid, self.user.pw_gid)
            os.symlink(self.path("elsewhere"), self.lock_dir)

        cases = [
            (others_open_folder_with_their_lock_held, "is not a private folder of this user"),
            (others_open_folder_with_the_lock_a_link, "is not a private folder of this user"),
            (users_folder_with_a_planted_link, "cannot open the lock file"),
            (a_link_to_a_private_folder, "cannot be opened as a folder"),
        ]
        for prepare, message in cases:
            with self.subTest(prepare.__name__):
                self.clear()
                shutil.rmtree(self.path("elsewhere"), ignore_errors=True)
                held = prepare()
                if held is not None:
                    self.addCleanup(os.close, held)
                p = self.saver()
                time.sleep(2.0)
                self.assertIsNone(p.poll(), "the saver must not be kept from running: %s" % self.stderr(p))
                self.assertIn(self.lock_dir, self.stderr(p))
                self.assertIn(message, self.stderr(p))
                self.assertFalse(os.path.lexists(self.target), "nothing is made through a link")
                p.terminate()
                self.assertEqual(wait_exit(p, 5), -signal.SIGTERM)

    def test_a_missing_folder_is_made_private_and_the_lock_works(self):
        first = self.saver()
        time.sleep(2.0)
        self.assertIsNone(first.poll(), self.stderr(first))
        st = os.lstat(self.lock_dir)
        self.assertTrue(stat.S_ISDIR(st.st_mode))
        self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (self.user.pw_uid, 0o700))
        second = self.saver()
        self.assertEqual(wait_exit(second, 10), 0, "a second saver of the same user ends at once")
        self.assertEqual(self.stderr(second), "")
        first.terminate()
        self.assertEqual(wait_exit(first, 5), -signal.SIGTERM)
