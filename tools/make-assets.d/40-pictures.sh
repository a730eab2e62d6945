#!/usr/bin/env bash
# Site pictures and icons, logo, preview still, dialog picture and program icon
# (assets/pictures/, assets/icon/) from the SVG art in tools/art and the day map
# made by 10-maps.sh; then the review sheet assets/preview/contact-sheet.png.
# Run from the repository root.
set -euo pipefail

need_debs() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    ((${#missing[@]} == 0)) && return 0
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "${missing[@]}" ||
        { apt-get update && apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "${missing[@]}"; }
}

need_debs librsvg2-bin python3 python3-pil python3-numpy fonts-play fonts-dejavu-core

# Debian's interpreter: the packages above are installed for it, and its
# Pillow/libjpeg and librsvg fix the output bytes.
/usr/bin/python3 tools/pictures/build_pictures.py
/usr/bin/python3 tools/pictures/check_pictures.py
/usr/bin/python3 tools/pictures/contact_sheet.py
echo "pictures: assets/pictures/ assets/icon/ assets/preview/contact-sheet.png"
