# SPDX-License-Identifier: MIT
# Sourced by the project's scripts: need_debs PACKAGE... installs those of the Debian packages
# that are missing (through sudo when not root). Others on the machine may hold the package
# lock for a while, so every apt-get waits for it; the package lists are refreshed only when an
# install from the present ones fails.
need_debs() {
  local missing=() p sudo=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}" >&2
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" ||
    { "${apt[@]}" update -qq && "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"; }
}
