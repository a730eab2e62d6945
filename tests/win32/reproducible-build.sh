#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two builds of one commit must give the same bytes: builds the Windows program and installer a
# second time in a fresh folder beside build-win (ccache, when present, makes the compiling
# cheap; linking, resources, debug split and installer run again) and compares byte for byte.
set -euo pipefail
cd "$(dirname "$0")/../.."
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
second=build-win-again
scripts/build-windows --target velmora3d >/dev/null
rm -rf "$second"
VELMORA_WIN_BUILD_DIR=$second scripts/build-windows --target velmora3d >/dev/null
status=0
for f in Velmora3D.scr Velmora3D.scr.debug build-win/Velmora3D-Setup-*.exe; do
  f=$(basename "$f")
  if cmp -s "build-win/$f" "$second/$f"; then
    echo "same bytes: $f ($(stat -c %s "build-win/$f") bytes)"
  else
    echo "reproducible-build: $f differs between build-win and $second" >&2
    cmp "build-win/$f" "$second/$f" | head -1 >&2 || true
    status=1
  fi
done
[ $status -ne 0 ] || rm -rf "$second"
exit $status
