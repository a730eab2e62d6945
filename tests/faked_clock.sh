#!/bin/sh
# SPDX-License-Identifier: MIT
# faked_clock.sh PROGRAM [ARGUMENT...]: runs PROGRAM with its wall clock starting at
# VELMORA_TEST_TIME ("YYYY-MM-DD HH:MM:SS", UTC) when that is set, else as it is. The clock of the
# program only (libfaketime around a Python harness breaks its sleeps, around wineserver Wine's
# restarts); monotonic clocks stay real, so frame pacing and timeouts do not change.
[ -n "${VELMORA_TEST_TIME:-}" ] || exec "$@"
seconds=$(date -u -d "$VELMORA_TEST_TIME" +%s) || exit 2
LD_PRELOAD="/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1${LD_PRELOAD:+:$LD_PRELOAD}"
# The preloaded library comes before the sanitizer runtime.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
FAKETIME="@$seconds" FAKETIME_FMT=%s FAKETIME_DONT_FAKE_MONOTONIC=1
export LD_PRELOAD ASAN_OPTIONS FAKETIME FAKETIME_FMT FAKETIME_DONT_FAKE_MONOTONIC
exec "$@"
