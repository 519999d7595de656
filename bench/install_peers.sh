#!/usr/bin/env bash
# Installs the harnesses we measure against from Debian's packages, only the
# ones that are missing, so a second run needs no network.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(doctest-dev catch2 libgtest-dev valgrind)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
