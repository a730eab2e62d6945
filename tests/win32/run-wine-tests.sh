#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows program and its test helpers, then tests them under Wine on a private Xvfb
# display with a fresh Wine prefix (removed afterwards). Screenshots stay in build-win/wine-shots/.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/lib/debs.bash
need_debs wine wine64 xvfb xauth x11-utils xdotool imagemagick python3 faketime

scripts/build-windows --target velmora3d velmora_win32_checks velmora_win32_host_window

export VELMORA_SCR="$PWD/build-win/Velmora3D.scr"
export VELMORA_WIN_CHECKS="$PWD/build-win/velmora_win32_checks.exe"
export VELMORA_WIN_HOST="$PWD/build-win/velmora_win32_host_window.exe"
export VELMORA_ASSETS="$PWD/assets"
export VELMORA_WINE_SHOTS="$PWD/build-win/wine-shots"
setup=(build-win/Velmora3D-Setup-*.exe)
export VELMORA_WIN_SETUP="$PWD/${setup[0]}"
# The date build-windows gave the installed file.
export VELMORA_SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
# Every wait inside is bounded; this only guards against a hang of Wine itself. SIGTERM lets the
# tests take Wine and Xvfb down before the hard kill.
exec timeout --kill-after=20 300 python3 tests/win32/wine_saver_test.py "$@"
