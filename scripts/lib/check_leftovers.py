#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""check_leftovers.py COMMAND...: runs a test stage and fails it when it leaves something behind.

Tests write only into their own temporary folders and end every process they start. This runs
COMMAND as the reaper of its orphans (so a daemon a test started, reparented away from it, is
still found here) and afterwards fails when a process of it still runs (reported, then ended),
when something under the watched places changed (the machine's registry and settings under
/etc, /usr/local, the users' settings and data folders), or when the temporary folder it gives
the stage (TMPDIR) is not empty. Caches (~/.cache) are not watched."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from saver_testlib import adopt_orphans, descendants, end_descendants, reap_adopted  # noqa: E402

# Written by package installs, which other jobs on a shared machine may run meanwhile; judged only
# when the package database stayed as it was.
SYSTEM = ["/etc", "/usr/local"]
DPKG_STATUS = "/var/lib/dpkg/status"


def user_places():
    homes = [os.path.expanduser("~")]
    if os.path.isdir("/home"):
        homes += ["/home/" + n for n in sorted(os.listdir("/home"))]
    places = []
    for home in dict.fromkeys(homes):
        places.append((home, False))  # its own entries (dotfiles such as ~/.xscreensaver)
        places += [(os.path.join(home, sub), True) for sub in (".config", ".local/share", ".local/state", ".wine")]
    return places


def entry(path):
    """What is compared of a path: a folder by its being there (its entries are compared
    themselves), anything else by type, size and time of change."""
    st = os.lstat(path)
    if os.path.isdir(path) and not os.path.islink(path):
        return (st.st_mode,)
    return (st.st_mode, st.st_size, st.st_mtime_ns)


def snapshot(places):
    seen = {}
    for top, deep in places:
        if not os.path.isdir(top):
            continue
        if deep:
            paths = [os.path.join(f, n) for f, dirs, files in os.walk(top) for n in dirs + files]
        else:
            paths = [os.path.join(top, n) for n in os.listdir(top)]
        for path in paths:
            try:
                seen[path] = entry(path)
            except OSError:
                pass
    return seen


def changes(before, after):
    out = []
    for path in sorted(set(before) | set(after)):
        if path not in after:
            out.append("removed " + path)
        elif path not in before:
            out.append("created " + path)
        elif before[path] != after[path]:
            out.append("changed " + path)
    return out


def main():
    command = sys.argv[1:]
    if not command:
        print(__doc__, file=sys.stderr)
        return 2
    adopt_orphans()
    users = user_places()
    system = [(p, True) for p in SYSTEM]
    before_users, before_system = snapshot(users), snapshot(system)
    dpkg_before = os.stat(DPKG_STATUS).st_mtime_ns if os.path.exists(DPKG_STATUS) else None
    tmp = tempfile.mkdtemp(prefix="velmora-stage-")
    os.chmod(tmp, 0o1777)  # tests run programs as users of their own
    status = subprocess.call(command, env=dict(os.environ, TMPDIR=tmp))

    problems = []
    # A moment for processes that are ending on their own; then what is left is reported and ended.
    end = time.monotonic() + 5
    while descendants() and time.monotonic() < end:
        reap_adopted()
        time.sleep(0.1)
    problems += ["left running: " + l for l in end_descendants()]
    problems += changes(before_users, snapshot(users))
    dpkg_after = os.stat(DPKG_STATUS).st_mtime_ns if os.path.exists(DPKG_STATUS) else None
    system_changes = changes(before_system, snapshot(system))
    if dpkg_after == dpkg_before:
        problems += system_changes
    elif system_changes:
        print("check_leftovers: packages were installed meanwhile; %d changes under %s not judged"
              % (len(system_changes), " and ".join(SYSTEM)), file=sys.stderr)
    problems += ["left in the temporary folder: " + os.path.join(folder, n)
                 for folder, dirs, files in os.walk(tmp) for n in dirs + files][:50]
    shutil.rmtree(tmp, ignore_errors=True)
    for p in problems:
        print("check_leftovers: " + p, file=sys.stderr)
    if problems:
        print("check_leftovers: %s left %d things behind" % (os.path.basename(command[0]), len(problems)),
              file=sys.stderr)
    return status or (1 if problems else 0)


if __name__ == "__main__":
    sys.exit(main())
