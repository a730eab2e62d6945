#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Star catalogue (assets/stars/starfield.st): Bright Star Catalogue positions
# and magnitudes from Debian's xplanet, B-V from npm d3-celestial's Hipparcos
# data. Run from the repository root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

D3_CELESTIAL=d3-celestial@0.7.35
D3_CELESTIAL_SHA256=490796718c201e15f38c324bda5458fc4de22519313093bf261b628185eaae81

need_debs xplanet python3 python3-numpy
command -v npm >/dev/null || need_debs npm

d3=$(npm_package "$D3_CELESTIAL" "$D3_CELESTIAL_SHA256")
/usr/bin/python3 tools/stars/make_starfield.py /usr/share/xplanet/stars/BSC "$d3/data/stars.8.json" \
    assets/stars/starfield.st
