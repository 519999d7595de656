#!/usr/bin/env bash
# Builds and runs every test: one workflow preset per build (configure,
# build, test; CMakePresets.json): the debug build (the default), Release, a
# build with sanitizers (where the fixtures that crash on purpose are left
# out), Clang (with clang-tidy) and Clang Release, the fuzz targets for
# FUZZ_SECONDS each, ThreadSanitizer on the runs with threads, and aarch64
# builds (GCC Debug and Release, Clang Debug) whose tests run under qemu; then the
# format check, a build of the benchmarks (not timed) and a sharded Bazel
# test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_packages.sh

export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
export FUZZ_SECONDS=${FUZZ_SECONDS:-20}
workflows=(
  debug
  release
  sanitized
  clang
  clang-release
  fuzz
  tsan
  aarch64
  aarch64-release
  aarch64-clang
)
# Each step's wall time goes to standard error, so the budget of a slower
# machine can be judged from one run.
timed() {
  local start=$SECONDS
  "$@"
  echo "run_all: $* took $((SECONDS - start)) s" >&2
}
for workflow in "${workflows[@]}"; do
  timed cmake --workflow --preset "$workflow"
done

timed bash -c "git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror"
timed bash bench/run.sh --build-only
# Bazel's test protocol with the Debian Bazel, offline, after the CMake tests.
timed bash tests/bazel/run.sh
