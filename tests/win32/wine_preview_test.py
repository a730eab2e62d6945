# SPDX-License-Identifier: MIT
"""Under Wine: the preview inside a host window and the password change."""
import subprocess
import time

from wine_harness import (
    World, wait_until, win, start, saver, exit_code, read_lines, trace_lines, visible_windows,
    Saver
)


class PreviewMode(Saver):
    def test_embeds_in_the_host_window_and_ends_with_it(self):
        host = start(("velmora_win32_host_window.exe", "320", "240"), stdin=subprocess.PIPE)
        read = lambda: read_lines(host.out_path)
        self.assertTrue(wait_until(lambda: any(l.startswith("hwnd ") for l in read()), 30), "helper did not start")
        hwnd = next(l for l in read() if l.startswith("hwnd ")).split()[1]

        p = saver("/p", hwnd, "--trace", win("preview.jsonl"))
        child = wait_until(lambda: [l for l in read() if l.startswith("child ") and l.split()[-1] == "1"], 30)
        self.assertTrue(child, "no shown child window in the host: %s" % read())
        # The host's outer size at (0, 0) of its client area, and shown.
        self.assertEqual(child[0].split()[1:], ["Velmora3DWindow", "0", "0", "320", "240", "1"])
        self.assertTrue(wait_until(lambda: trace_lines("preview.jsonl") >= 3, 30), "preview frames run")
        self.assertEqual(visible_windows(), [], "no window of its own on the screen")

        host.stdin.write("destroy\n")
        host.stdin.flush()
        t0 = time.monotonic()
        self.assertEqual(exit_code(p, 10), 0, "the preview ends with its host window")
        World.timings["preview host destroyed to end"] = time.monotonic() - t0
        self.assertEqual(exit_code(host, 10), 0)
        self.assertIn("destroyed", read())

    def test_handle_that_names_no_window_ends_quietly(self):
        for handle in ("0", "987654", "abc"):
            with self.subTest(handle=handle):
                p = saver("/p", handle)
                self.assertEqual(exit_code(p, 20), 0)


class ChangePassword(Saver):
    def test_calls_the_system_entry_and_ends(self):
        host = start(("velmora_win32_host_window.exe",), stdin=subprocess.PIPE)
        read = lambda: read_lines(host.out_path)
        self.assertTrue(wait_until(lambda: any(l.startswith("hwnd ") for l in read()), 30))
        hwnd = int(next(l for l in read() if l.startswith("hwnd ")).split()[1])
        # Wine's "mpr.dll" logs the call it stubs; 1234 names no window, so no parent is passed.
        for arg, parent in ((str(hwnd), hwnd), ("1234", 0)):
            with self.subTest(parent=arg):
                p = saver("/a", arg, debug="-all,fixme+mpr,trace+loaddll")
                self.assertEqual(exit_code(p, 20), 0)
                with open(p.err_path) as f:
                    log = f.read()
                self.assertRegex(log, r'(?i)PwdChangePasswordA "SCRSAVE" 0*%x 0 0*\b' % parent)
                self.assertIn(r'L"C:\\windows\\system32\\mpr.dll"', log)
        self.assertEqual(visible_windows(), [], "nothing of the saver's own is shown")
        host.stdin.close()
        self.assertEqual(exit_code(host, 10), 0)
