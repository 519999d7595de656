#!/usr/bin/env bash
# Installs the given Debian packages that are missing (none when all are
# there, so a second run needs no network); with no arguments, what the
# build and every test need.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=("$@")
if ((${#packages[@]} == 0)); then
  packages=(cmake ninja-build g++ clang clang-format clang-tidy lld libclang-rt-14-dev libgtest-dev python3
    valgrind doctest-dev catch2 bazel-bootstrap gdb binutils libdw-dev)
fi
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
