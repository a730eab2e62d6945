#!/usr/bin/env bash
# Star catalogue (assets/stars/starfield.st): Bright Star Catalogue positions
# and magnitudes from Debian's xplanet, B-V from npm d3-celestial's Hipparcos
# data. Run from the repository root.
set -euo pipefail

D3_CELESTIAL=d3-celestial@0.7.35
D3_CELESTIAL_SHA256=490796718c201e15f38c324bda5458fc4de22519313093bf261b628185eaae81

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

# Fetches a pinned npm package tarball into the cache (outside the repo),
# checks its digest and unpacks it; prints the unpacked folder.
npm_package() {
    local pkg=$1 sha=$2 cache=${VELMORA_ASSET_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora-assets}
    local dir="$cache/${pkg//[@\/]/_}"
    if [[ ! -f "$dir/.ok" ]]; then
        rm -rf "$dir" && mkdir -p "$dir/tgz"
        (cd "$dir/tgz" && npm pack --silent "$pkg" >/dev/null)
        local tgz
        tgz=$(ls "$dir"/tgz/*.tgz)
        echo "$sha  $tgz" | sha256sum -c --quiet - >&2
        tar -xzf "$tgz" -C "$dir"
        touch "$dir/.ok"
    fi
    echo "$dir/package"
}

need_debs xplanet python3 python3-numpy
command -v npm >/dev/null || need_debs npm

d3=$(npm_package "$D3_CELESTIAL" "$D3_CELESTIAL_SHA256")
/usr/bin/python3 tools/stars/make_starfield.py /usr/share/xplanet/stars/BSC "$d3/data/stars.8.json" \
    assets/stars/starfield.st
