# SPDX-License-Identifier: MIT
# Shared by the steps in this folder (sourced, never run as a step: make-assets runs *.sh).

# Installs the Debian packages among the arguments that are missing.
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
