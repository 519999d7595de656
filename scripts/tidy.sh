#!/usr/bin/env bash
# clang-tidy over the project's sources, with the checks of .clang-tidy, on
# the compile commands of a Clang build: the clang preset's tests run it
# (`ctest --preset tidy` alone), or by hand after a configure, e.g.
# `cmake --preset clang`. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-clang}
findings=$(git ls-files 'runtime/*.cpp' 'harness/*.cpp' 'suite/*.cpp' 'examples/*.cpp' \
  'tests/fixtures/*.cpp' |
  { xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>&1 || true; } |
  { grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed|^Use -header-filter' || true; })
if grep -qE '(warning|error):' <<<"$findings"; then
  printf '%s\n' "$findings"
  exit 1
fi
echo "clang-tidy: no findings"
