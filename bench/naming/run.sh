#!/usr/bin/env bash
# The naming benchmark: a program with about 150 MB of DWARF (generated),
# built as RelWithDebInfo, whose trace runs through 80 of its translation
# units (81 frames); the first trace named and a later one of the same
# frames, in instructions (callgrind, inside getStackTrace only) and memory
# (resident and allocated).
#
#   bash bench/naming/run.sh [build folder] [units] [depth]
#   bash bench/naming/run.sh --build-only [build folder]   a small program, built only
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build_only=0
if [[ ${1:-} == --build-only ]]; then
  build_only=1
  shift
fi
out="${1:-$here/../../build-bench/naming}"
units="${2:-340}"
depth="${3:-80}"
# A build check needs no large program: four units.
((build_only)) && units=4
cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAMING_UNITS="$units" \
  >"$out.configure.log" 2>&1 || { cat "$out.configure.log" >&2; exit 1; }
cmake --build "$out" --target naming >/dev/null
if ((build_only)); then
  "$out/naming" 2 3 >/dev/null
  exit 0
fi
dwarf=$(size -A "$out/naming" | awk '/^\.debug/ {sum += $2} END {printf "%.0f", sum / 1e6}')

# Instructions inside getStackTrace, summed over the first `1` or `2` traces.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --collect-atstart=no \
    --toggle-collect='runtime::getStackTrace*' "$out/naming" "$1" "$depth" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
one=$(instructions 1)
two=$(instructions 2)
read -r first_rss first_heap _ later_rss later_heap _ < <("$out/naming" 2 "$depth" | tr "\n" " ") || true
later=$((two - one))
echo "DWARF: $dwarf MB in $((units + 1)) units; the trace: $((depth + 1)) frames in $depth units"
echo "first trace: $one instructions, resident +${first_rss} KiB, heap +${first_heap} KiB"
echo "later trace: $later instructions, resident +${later_rss} KiB, heap +${later_heap} KiB"
# The goals: the first trace at most 100 M instructions and 20 MB more
# memory (resident: the heap and the pages of the program's file that the
# reading keeps mapped), a later one at most 1% of the first.
goal() { if [ "$2" -le "$3" ]; then echo "goal met: $1"; else echo "goal MISSED: $1"; fi; }
goal "first trace at most 100 M instructions" "$one" 100000000
goal "first trace at most 20 MB of extra memory" "$first_rss" 20480
goal "a later trace at most 1% of the first" "$((later * 100))" "$one"
