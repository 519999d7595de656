#!/usr/bin/env bash
# Installs the given Debian packages that are missing (none when all are
# there, so a second run needs no network); with no arguments, what the
# build and every test need.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=("$@")
if ((${#packages[@]} == 0)); then
  packages=(cmake ninja-build g++ clang clang-format clang-tidy lld libclang-rt-14-dev libgtest-dev python3
    valgrind doctest-dev catch2 bazel-bootstrap meson pkgconf libxml2-utils gdb binutils libdw-dev libbz2-dev g++-aarch64-linux-gnu
    libc6-dev-arm64-cross qemu-user-static libdw-dev:arm64 libstdc++6:arm64)
fi
# A name without an architecture is the build machine's package; dpkg wants
# it qualified where the package is installed for another one too.
installed() {
  dpkg -s "$1" >/dev/null 2>&1 ||
    { [[ $1 != *:* ]] && dpkg -s "$1:$(dpkg --print-architecture)" >/dev/null 2>&1; }
}
missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  # A package of another architecture ("name:arm64") needs it known to dpkg.
  for package in "${missing[@]}"; do
    architecture=${package##*:}
    if [[ $package == *:* ]] && ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
      "${sudo[@]}" dpkg --add-architecture "$architecture"
    fi
  done
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
