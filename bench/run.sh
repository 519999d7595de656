#!/usr/bin/env bash
# The benchmarks: our Option and harness beside std::optional, doctest,
# Catch2 and GoogleTest, on this machine, in one run.
#
#   bash bench/run.sh                 install missing peers, build, measure
#   bash bench/run.sh --size large    also the generated programs of 10,000
#                                     tests (about half an hour, gigabytes)
#   bash bench/run.sh --build-only    build what can be built, measure nothing
#   bash bench/run.sh -- --runs 9     options after -- go to bench/measure.py
#
# Builds in build-bench/ (Debug and Release, with GCC and with Clang), prints
# the tables of figures and ratios, and writes build-bench/results.csv and
# build-bench/results.json.
# --build-only installs nothing and needs no network: a harness that is not
# installed is left out, and the build says which.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
out="$repo/build-bench"

build_only=0
size=small
measure_args=()
while (($#)); do
  case "$1" in
    --build-only) build_only=1 ;;
    --size) shift; size="${1:-}" ;;
    --) shift; measure_args=("$@"); break ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

if ((!build_only)); then
  bash "$here/install_peers.sh"
fi

mkdir -p "$out"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# GCC's builds in debug/ and release/, Clang's (when installed) in
# clang-debug/ and clang-release/: a figure that depends on the compiler is
# shown for each.
compilers=(g++)
command -v clang++ >/dev/null && compilers+=(clang++)
for cxx in "${compilers[@]}"; do
  prefix=""
  flags=()
  # Clang writes DWARF 5 by default, which valgrind 3.19 cannot read.
  [[ $cxx == clang++ ]] && prefix=clang- && flags=(-DCMAKE_CXX_FLAGS=-gdwarf-4)
  types=(Debug Release)
  # A build check compiles each compiler once, each in another
  # configuration: both compilers and both configurations' targets.
  if ((build_only)); then
    if [[ $cxx == clang++ ]]; then types=(Release); else types=(Debug); fi
  fi
  for type in "${types[@]}"; do
    dir="$out/$prefix${type,,}"
    CXX="$cxx" cmake -S "$here" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE="$type" \
      "${flags[@]}" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log" >&2; exit 1; }
    grep -h "is not installed" "$dir.configure.log" || true
    cmake --build "$dir"
    # The checks on strings are measured only: a build check compiles them once.
    if ((!build_only)) || [[ $dir == "$out/debug" ]]; then
      cmake --build "$dir" --target bench_string_checks
    fi
  done
done

if ((build_only)); then
  # The compile-time benchmark's generated sources are checked too, and the
  # naming benchmark's program in a small size.
  python3 "$here/measure.py" --out "$out" --syntax-only
  bash "$here/naming/run.sh" --build-only "$out/naming-small"
  exit 0
fi

python3 "$here/measure.py" --out "$out" --size "$size" "${measure_args[@]}"

# Discovery of 10,000 tests against 1,000: a ratio near 10 is linear.
echo
python3 "$here/discovery.py" "$out/release"

# Naming a trace of 80 units in a program of about 150 MB of DWARF, with each
# compiler.
for cxx in "${compilers[@]}"; do
  prefix=""
  flags=""
  [[ $cxx == clang++ ]] && prefix=clang- && flags=-gdwarf-4
  echo
  echo "Naming a trace ($cxx, RelWithDebInfo):"
  CXX="$cxx" CXXFLAGS="$flags" bash "$here/naming/run.sh" "$out/${prefix}naming"
done
