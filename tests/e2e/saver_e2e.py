# SPDX-License-Identifier: MIT
"""End-to-end tests of velmora3d's screen-saver modes on a real X server (run under Xvfb).
Arguments pick the classes to run, as unittest's do."""
from hosted_e2e import HostedMode  # noqa: F401
from modes_e2e import ConfigureMode, PreviewMode, RunMode  # noqa: F401
from record_e2e import Recording  # noqa: F401
from saver_testlib import run_tests

if __name__ == "__main__":
    run_tests()
