#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Day and night Earth maps (assets/maps/day.jpg, night.jpg and their 2x versions) from the NASA
# imagery in Debian's xplanet-images. Run from the repository root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

need_debs xplanet-images python3 python3-pil python3-numpy

# Debian's interpreter, not whatever python3 comes first on PATH: the
# packages above are installed for it, and its Pillow/libjpeg fix the bytes.
/usr/bin/python3 tools/maps/make_maps.py /usr/share/xplanet/images assets/maps
echo "maps: assets/maps/day.jpg assets/maps/night.jpg assets/maps/day_2x.jpg assets/maps/night_2x.jpg"
