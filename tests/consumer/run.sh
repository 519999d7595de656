#!/usr/bin/env bash
# Builds the consumer project against the libraries taken home in the way
# given ($1: package, subdirectory or fetch) and compares its run with the
# expected report, with call traces or without ($3: frames or noframes). The
# package is installed from the build tree $2 into a temporary prefix first.
set -euo pipefail
use=$1
build=$(cd "$2" && pwd)
expected=expected.stdout
[[ ${3:-frames} == frames ]] || expected=expected.noframes.stdout
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

args=(-DOPTIONS_USE="$use" -DCMAKE_BUILD_TYPE=Debug)
if [[ $use == package ]]; then
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  args+=(-DCMAKE_PREFIX_PATH="$work/prefix")
else
  args+=(-DOPTIONS_SOURCE_DIR="$source")
fi
cmake -S "$here" -B "$work/build" -G Ninja "${args[@]}" >/dev/null
cmake --build "$work/build" >/dev/null

status=0
(cd "$work" && env -i PATH="$PATH" build/consumer_tests >out 2>err) || status=$?
[[ $status == 1 ]] || { echo "exit status $status, expected 1"; exit 1; }
# The consumer's build names its sources, and the library's headers, by
# their absolute paths.
sed -e "s|$here/||g" -e "s|$source/||g" -e "s|$work/prefix/include/||g" "$work/out" >"$work/report"
# The line of the raise in the library's `get`, as the expected text's {{get}}.
get=$(grep -n 'sysFatal<runtime::UnpackDefect>' "$source/optional/options.hpp" | sed -n 1p | cut -d: -f1)
sed "s|{{get}}|$get|" "$here/$expected" | diff -u - "$work/report"
[[ ! -s $work/err ]] || { echo "unexpected standard error:"; cat "$work/err"; exit 1; }
echo "consumer ($use): as expected"
