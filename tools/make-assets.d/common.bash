# SPDX-License-Identifier: MIT
# Shared by the steps in this folder (sourced, never run as a step: make-assets runs *.sh).

# need_debs PACKAGE...: the project's one way to install missing Debian packages.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/debs.bash"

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
