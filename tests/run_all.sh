#!/usr/bin/env bash
# Builds and runs every test: the debug build (the default), a Release
# build, a build with sanitizers (where the fixtures that crash on purpose
# are left out), a Clang build, a Clang Release build and a ThreadSanitizer
# build of the runs with threads; then the format
# check, clang-tidy, a short run of each fuzz target, a build of the
# benchmarks (not timed) and a sharded Bazel test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_packages.sh

for preset in debug release sanitized clang clang-release tsan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done

git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
bash scripts/tidy.sh build-clang
bash tests/fuzz/run.sh "${FUZZ_SECONDS:-20}"
bash bench/run.sh --build-only
# Bazel's test protocol with the Debian Bazel, offline, after the CMake tests.
bash tests/bazel/run.sh
