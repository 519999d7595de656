#!/usr/bin/env bash
# Builds and runs every test: the default (debug) build with all its tests,
# then a Release build and a Clang build, which must also pass.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)

build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

build_and_test build
build_and_test build-release -DCMAKE_BUILD_TYPE=Release
build_and_test build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
