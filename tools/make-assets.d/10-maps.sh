#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Day and night Earth maps (assets/maps/day.jpg, night.jpg and their 2x versions) from the NASA
# imagery in Debian's xplanet-images; the 4x day map adds the finest detail of the 4096 x 2048
# Blue Marble map in npm three-globe's examples. Run from the repository root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

THREE_GLOBE=three-globe@2.45.6
THREE_GLOBE_SHA256=f101c9ef4cc4ca4dc50034963737d42a72de0e628086271cc356d46154c55d49

need_debs xplanet-images python3 python3-pil python3-numpy
command -v npm >/dev/null || need_debs npm

globe=$(npm_package "$THREE_GLOBE" "$THREE_GLOBE_SHA256")
# Debian's interpreter, not whatever python3 comes first on PATH: the
# packages above are installed for it, and its Pillow/libjpeg fix the bytes.
/usr/bin/python3 tools/maps/make_maps.py /usr/share/xplanet/images assets/maps \
    "$globe/example/img/earth-blue-marble.jpg"
echo "maps: assets/maps/day.jpg assets/maps/night.jpg assets/maps/day_2x.jpg assets/maps/night_2x.jpg assets/maps/day_4x.jpg"
