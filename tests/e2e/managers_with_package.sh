#!/bin/bash
# SPDX-License-Identifier: MIT
# The manager tests with the program installed: `cmake --install` of VELMORA_BUILD_DIR (the files
# the Debian package ships, its hack link included) goes into overlays of /usr, /etc and /var that
# only this mount namespace sees, so the machine stays as it was; an overlay of the build folder
# takes the install's manifest. Needs root (mounts); a skip (status 77) elsewhere, a failure under CI.
set -euo pipefail
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
  echo "needs root and unshare, for a private overlay to install the package into"
  [ -n "${CI:-}" ] && [ "${CI}" != 0 ] && [ "${CI}" != false ] && exit 1
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for d in usr etc var build; do mkdir -p "$work/$d/upper" "$work/$d/work"; done
# shellcheck disable=SC2016
unshare --mount --propagation private bash -c '
  set -euo pipefail
  work=$1 build=$2 test=$3
  for d in usr etc var; do
    mount -t overlay overlay -o "lowerdir=/$d,upperdir=$work/$d/upper,workdir=$work/$d/work" "/$d"
  done
  mount -t overlay overlay -o "lowerdir=$build,upperdir=$work/build/upper,workdir=$work/build/work" "$build"
  cmake --install "$build" --prefix /usr >/dev/null
  test -L /usr/libexec/xscreensaver/velmora3d
  exec python3 "$test"
' sh "$work" "$(cd "$VELMORA_BUILD_DIR" && pwd)" "$here/manager_test.py"
