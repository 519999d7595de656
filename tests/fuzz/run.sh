#!/usr/bin/env bash
# Builds the fuzz targets with Clang's libFuzzer and runs each for a bounded
# time, starting from its checked-in seeds. Fails when a target finds an
# input that breaks its check; the input is kept in build-fuzz/artifacts/.
#
#   tests/fuzz/run.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-20}
out=build-fuzz
cxx=${CXX_FUZZ:-clang++}
flags=(-std=c++20 -g -O1 -I. -fno-omit-frame-pointer -fsanitize=address,undefined
  -fno-sanitize-recover=all)
targets=(selection quoting trace)

mkdir -p "$out/obj" "$out/artifacts"

# The runtime library's sources, as its CMake file lists them, in an archive,
# so a target links only the members it needs.
objects=()
for source in $(sed -n '/^add_library(options_runtime /,/)/p' runtime/CMakeLists.txt |
  grep -o '[A-Za-z0-9_/.-]*\.cpp'); do
  object="$out/obj/${source%.cpp}.o"
  mkdir -p "$(dirname "$object")"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "runtime/$source" -o "$object"
  objects+=("$object")
done
rm -f "$out/libruntime.a"
ar rcs "$out/libruntime.a" "${objects[@]}"

# The filter set and its table of texts, which the selection target checks
# beside matchFilter.
for module in selection text_table; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "harness/$module.cpp" -o "$out/obj/$module.o"
  ar rcs "$out/libruntime.a" "$out/obj/$module.o"
done

for target in "${targets[@]}"; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "tests/fuzz/${target}_fuzz.cpp" "$out/libruntime.a" \
    -o "$out/${target}_fuzz"
done

failed=()
for target in "${targets[@]}"; do
  # New inputs go to the working corpus, never into the checked-in seeds.
  mkdir -p "$out/corpus/$target"
  log="$out/$target.log"
  if "$out/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/${target}-" "$out/corpus/$target" \
    "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    echo "$target: $(grep -m1 '^Done' "$log")"
  else
    tail -n 40 "$log" >&2
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz targets failed: ${failed[*]} (inputs in $out/artifacts/)" >&2
  exit 1
fi
echo "all fuzz targets ran $seconds s without a failure"
