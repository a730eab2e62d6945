# SPDX-License-Identifier: MIT
"""Fault tests of velmora3d: whatever its files, assets, process or display go through, the
saver takes the documented fallback or ends cleanly, and never loses what the user wrote.

Offscreen classes (BadSettings, BadRegistry, SettingsPaths, DamagedAssets) need no X server.
The others need one (DISPLAY, as under xvfb-run), except XServerGone, which starts and kills
its own Xvfb. VELMORA_STALL_SECONDS sets the length of the stall (3 by default).
Arguments pick the classes to run, as unittest's do."""
import faults_harness  # noqa: F401  (puts the shared helpers' folder on the path)
from faults_files_test import DamagedAssets, LockFolder, SaveOwnership, WriteErrors, WriteErrorsLive  # noqa: F401
from faults_flags_test import ClockLocales, StrictFlags  # noqa: F401
from faults_process_test import HostWindowGone, SecondInstance, Stall, WrongWindowSystem, XServerGone  # noqa: F401
from faults_settings_test import BadRegistry, BadSettings, LargeFiles, SettingsPaths  # noqa: F401
from saver_testlib import run_tests

if __name__ == "__main__":
    run_tests()
