#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Site pictures and icons, logo, preview still, dialog picture and program icon
# (assets/pictures/, assets/icon/) from the SVG art in tools/art and the day map
# made by 10-maps.sh; then the review sheet assets/preview/contact-sheet.png.
# Run from the repository root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

need_debs librsvg2-bin python3 python3-pil python3-numpy fonts-play fonts-dejavu-core

# Debian's interpreter: the packages above are installed for it, and its
# Pillow/libjpeg and librsvg fix the output bytes.
/usr/bin/python3 tools/pictures/build_pictures.py
/usr/bin/python3 tools/pictures/check_pictures.py
/usr/bin/python3 tools/pictures/contact_sheet.py
echo "pictures: assets/pictures/ assets/icon/ assets/preview/contact-sheet.png"
