# SPDX-License-Identifier: MIT
"""End-to-end tests of the settings dialog on a real X server (run under Xvfb), driven with xdotool.

The driver shows the dialog on a settings file of the test's own; keys go to it through XTEST.
Set VELMORA_TEST_SHOTS to a folder to keep the screenshots taken.
"""
from dialog_harness import hold_display, release_display
from dialog_look_test import Appearance, Credits, Link, NoDisplay  # noqa: F401
from dialog_saving_test import Closing, Saving  # noqa: F401
from saver_testlib import run_tests  # noqa: E402  (the harness puts its folder on the path)

if __name__ == "__main__":
    hold_display()
    try:
        run_tests()
    finally:
        release_display()
