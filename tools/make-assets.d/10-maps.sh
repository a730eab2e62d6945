#!/usr/bin/env bash
# Day and night Earth maps (assets/maps/day.jpg, night.jpg) from the NASA
# imagery in Debian's xplanet-images. Run from the repository root.
set -euo pipefail

need_debs() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    ((${#missing[@]} == 0)) && return 0
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends "${missing[@]}" ||
        { apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; }
}

need_debs xplanet-images python3 python3-pil python3-numpy

# Debian's interpreter, not whatever python3 comes first on PATH: the
# packages above are installed for it, and its Pillow/libjpeg fix the bytes.
/usr/bin/python3 tools/maps/make_maps.py /usr/share/xplanet/images assets/maps
echo "maps: assets/maps/day.jpg assets/maps/night.jpg"
