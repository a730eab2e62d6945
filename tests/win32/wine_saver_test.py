# SPDX-License-Identifier: MIT
"""Runs the tests of Velmora3D.scr under Wine, one display and one Wine prefix for all of them.

Environment: as wine_harness.py says. Arguments pick tests as unittest's do (RunMode, ConfigureMode.test_...).
"""
import signal
import sys
import time
import unittest

from wine_harness import ASSETS, CHECKS, HOST, SCR, SETUP, World, start_world, stop_world
from saver_testlib import passed  # noqa: E402  (the harness puts its folder on the path)
from wine_configure_test import ConfigureMode  # noqa: F401
from wine_installer_test import Installer  # noqa: F401
from wine_platform_test import PlatformLayer  # noqa: F401
from wine_preview_test import ChangePassword, PreviewMode  # noqa: F401
from wine_run_test import Arguments, RunMode  # noqa: F401


def main():
    missing = [n for n, v in (("VELMORA_SCR", SCR), ("VELMORA_WIN_CHECKS", CHECKS), ("VELMORA_WIN_HOST", HOST),
                              ("VELMORA_ASSETS", ASSETS), ("VELMORA_WIN_SETUP", SETUP)) if not v]
    if missing:
        print("wine_saver_test.py: set " + ", ".join(missing), file=sys.stderr)
        return 2
    # A stop from outside still tears down Wine and Xvfb.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    t0 = time.monotonic()
    try:
        start_world()
        result = unittest.main(argv=[sys.argv[0]] + sys.argv[1:], exit=False, verbosity=2).result
    finally:
        stop_world()
    World.timings["whole run"] = time.monotonic() - t0
    for name, value in World.timings.items():
        print("timing: %-32s %.2f%s" % (name, value, "" if "per second" in name else " s"), file=sys.stderr)
    return 0 if passed(result) else 1


if __name__ == "__main__":
    sys.exit(main())
