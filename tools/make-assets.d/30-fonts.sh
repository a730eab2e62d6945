#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The two stored HUD fonts (assets/fonts/font_time.gsf, font_detail.gsf) and
# their versions for twice the pixel density (font_time_2x.gsf, font_detail_2x.gsf),
# rendered by tools/fonts/gsf_make.cpp: Orbitron Regular (npm
# @fontsource/orbitron) and Play Bold (Debian fonts-play). Run from the
# repository root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

ORBITRON=@fontsource/orbitron@5.3.0
ORBITRON_SHA256=a9b5e98a3421cd897d7bc0c1d8683579d07191e03090913381daebbbe735f492

need_debs g++ pkg-config libfreetype-dev fonts-play python3
command -v npm >/dev/null || need_debs npm

orbitron=$(npm_package "$ORBITRON" "$ORBITRON_SHA256")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra $(pkg-config --cflags freetype2) tools/fonts/gsf_make.cpp \
    $(pkg-config --libs freetype2) -o "$work/gsf_make"

# The em sizes are chosen so the metrics come out as the HUD layout expects:
# TIME   CharWidth 33, CharHeight 28, space 8, digits 21, widest "W" 31, 7 rows;
# DETAIL CharWidth 31, CharHeight 26, space 7, digits 18, widest "W" 29, 7 rows.
# Each also at twice the pixel density (--scale 2: same face and glyphs, every
# metric doubled) for high-DPI screens: font_time_2x.gsf, font_detail_2x.gsf.
for scale in 1 2; do
    suffix=$([[ $scale == 1 ]] && echo "" || echo "_${scale}x")
    "$work/gsf_make" --font "$orbitron/files/orbitron-latin-400-normal.woff" \
        --em-x 1658 --em-y 1520 --char-height 28 --ascent 20 --digit-width 21 --space-width 8 \
        --scale "$scale" --out "assets/fonts/font_time$suffix.gsf"
    "$work/gsf_make" --font /usr/share/fonts/truetype/play/Play-Bold.ttf \
        --em-x 1880 --em-y 1568 --char-height 26 --ascent 18 --digit-width 18 \
        --scale "$scale" --out "assets/fonts/font_detail$suffix.gsf"
done

for f in assets/fonts/font_time.gsf assets/fonts/font_detail.gsf; do
    /usr/bin/python3 tools/fonts/dump_gsf.py "$f" >/dev/null || { /usr/bin/python3 tools/fonts/dump_gsf.py "$f"; exit 1; }
done
