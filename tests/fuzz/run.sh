#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: Clang, sanitizers, libFuzzer's
# coverage on the shipped libraries) and runs each for a bounded time from
# its checked-in seeds. Fails when a target finds an input that breaks its
# check; the input is kept in build-fuzz/tests/fuzz/<target>/artifacts/.
#
#   tests/fuzz/run.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/../.."

export FUZZ_SECONDS=${1:-${FUZZ_SECONDS:-20}}
cmake --workflow --preset fuzz
