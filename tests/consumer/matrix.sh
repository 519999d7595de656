#!/usr/bin/env bash
# Another project takes the libraries home, in every combination that a user
# meets: the package installed from a GCC build (Debug) and from a Clang
# build (Release), each used by a GCC and a Clang consumer in Debug and in
# Release; add_subdirectory and FetchContent with both compilers; a
# translation unit that includes only the optional value's headers, built
# with each compiler and no library, from the sources and from each
# installed prefix; every installed header compiled on its own; and builds
# from the installed pkg-config modules, by a compiler's command line and by
# Meson.
#
# The package is also built as shared libraries (GCC), used by a GCC Debug
# and a Clang Release consumer and through pkg-config.
#
# Each cell builds tests/consumer in a temporary folder, checks its compile
# and link lines (check_lines.py), compares the test program's report with
# the expected one, runs the tests of a shared library that a program loads,
# runs the program whose CHECK is its own, and runs the
# program that uses Option alone.
#
# For another target, OPTIONS_GCC_TOOLCHAIN and OPTIONS_CLANG_TOOLCHAIN name
# the toolchain files of the CMake builds, OPTIONS_CLANGXX_FLAGS the flags of
# Clang's own compiles (its target) and OPTIONS_EMULATOR the command that
# runs the programs built. OPTIONS_MATRIX_SMALL, for runs under an emulator,
# keeps the package built with GCC, each consumer compiler in one
# configuration, and add_subdirectory and FetchContent with one compiler
# each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
gxx=${OPTIONS_GXX:-g++}
clangxx=${OPTIONS_CLANGXX:-clang++}
compiler() { if [[ $1 == gcc ]]; then echo "$gxx"; else echo "$clangxx"; fi; }
read -ra clang_flags <<<"${OPTIONS_CLANGXX_FLAGS-}"
read -ra emulator <<<"${OPTIONS_EMULATOR-}"
# Compiles with <gcc|clang>: compile <gcc|clang> <argument>...
compile() {
  if [[ $1 == gcc ]]; then "$gxx" "${@:2}"; else "$clangxx" "${clang_flags[@]}" "${@:2}"; fi
}
# How a CMake build of <gcc|clang> chooses its compiler.
compiler_args() {
  local toolchain=${OPTIONS_GCC_TOOLCHAIN-}
  [[ $1 == gcc ]] || toolchain=${OPTIONS_CLANG_TOOLCHAIN-}
  if [[ -n $toolchain ]]; then
    echo "-DCMAKE_TOOLCHAIN_FILE=$toolchain"
  else
    echo "-DCMAKE_CXX_COMPILER=$(compiler "$1")"
  fi
}

# Builds and installs the libraries alone: package <gcc|clang> <config>
# [<name> <CMake argument>...], the name "gcc" or "clang" unless given.
# OPTIONS_MATRIX_GCC_BUILD may name a finished GCC Debug build of this
# repository with no flags of its own (the tests' own build), whose
# libraries are those that the GCC Debug package would build again: it is
# installed instead.
package() {
  local name=${3:-$1}
  if [[ $name == gcc && $2 == Debug && -n ${OPTIONS_MATRIX_GCC_BUILD-} ]]; then
    cmake --install "$OPTIONS_MATRIX_GCC_BUILD" --prefix "$work/prefix-$name"
    return
  fi
  cmake -S "$source" -B "$work/package-$name" -G Ninja "$(compiler_args "$1")" \
    -DCMAKE_BUILD_TYPE="$2" -DOPTIONS_BUILD_PROGRAM=OFF "${@:4}"
  cmake --build "$work/package-$name"
  cmake --install "$work/package-$name" --prefix "$work/prefix-$name"
}

# The report with what may differ between builds made alike: the lines of
# the libraries' headers (the raise in `get`, the harness's frames), and
# the columns under Clang, which counts them otherwise.
normalise() {
  local sed_args=(-E -e 's/^(options\/[^ (]*\.hpp)\([0-9]+\)/\1(#)/')
  [[ $1 == gcc ]] || sed_args+=(-e 's/^(    [^ (]*\.cpp\([0-9]+), [0-9]+\)/\1, #)/')
  sed "${sed_args[@]}"
}

# One cell: cell <use> <gcc|clang> <Debug|Release>, <use> being
# package-gcc, package-clang, subdirectory or fetch.
# CELL_FOLDER, where set, is the cell's folder in place of its own.
cell() {
  local use=$1 cxx=$2 config=$3
  local dir=${CELL_FOLDER:-$work/cell-$use-$cxx-$config}
  local args=("$(compiler_args "$cxx")" -DCMAKE_BUILD_TYPE="$config")
  # As the README advises for traces of a GCC debug build: the consumer's
  # own choice of lld, which must then be the only one on its link lines.
  local lld=0
  if [[ $cxx == gcc && $config == Debug ]]; then
    lld=1
    args+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
  fi
  if [[ $use == package-* ]]; then
    args+=(-DOPTIONS_USE=package -DCMAKE_PREFIX_PATH="$work/prefix-${use#package-}")
    # The limit that the depth-limit message names, on the command line.
    [[ $config == Release ]] || args+=(-DOPTIONS_CALL_DEPTH_LIMIT=5000)
  else
    args+=(-DOPTIONS_USE="$use" -DOPTIONS_SOURCE_DIR="$source")
  fi
  # Fresh: an earlier cell's cache, in a shared folder, decides nothing.
  cmake --fresh -S "$here" -B "$dir/build" -G Ninja "${args[@]}" >"$dir.log" 2>&1 \
    && cmake --build "$dir/build" >>"$dir.log" 2>&1 || { cat "$dir.log"; return 1; }
  python3 "$here/check_lines.py" "$dir/build" "$([[ $cxx == gcc ]] && echo GNU || echo Clang)" \
    "$config" "$lld" || return 1

  # libdw is opened when a trace is first named, never a program's library.
  ! readelf -d "$dir/build/consumer_tests" | grep -q 'NEEDED.*libdw' ||
    { echo "consumer_tests needs libdw at start-up"; return 1; }

  local expected=expected.noframes.stdout status=0
  [[ $config == Release ]] || expected=expected.stdout
  (cd "$dir" && env -i PATH="$PATH" "${emulator[@]}" build/consumer_tests >out 2>err) || status=$?
  [[ $status == 1 ]] || { echo "consumer_tests: exit status $status, expected 1"; return 1; }
  [[ ! -s $dir/err ]] || { echo "consumer_tests: unexpected standard error:"; cat "$dir/err"; return 1; }
  normalise "$cxx" <"$here/$expected" | diff -u - <(normalise "$cxx" <"$dir/out") || return 1
  (cd "$dir" && env -i PATH="$PATH" "${emulator[@]}" build/own_check >/dev/null) ||
    { echo "own_check failed"; return 1; }
  run_option_only "$dir/build/option_only" || return 1
  suite_library "$cxx" "$dir/build" || return 1
  compat_suites "$dir/build" || return 1
  [[ $("${emulator[@]}" "$dir/build/plain_program") == 'Some(42)' ]] ||
    { echo "plain_program failed"; return 1; }
  [[ $config == Release ]] || deep_limit "$dir/build" || return 1
  # gdb reads programs of the build machine only.
  ((${#emulator[@]})) || [[ $config == Release ]] || sources_found "$dir/build"
}

# Tests in a shared library that a program linking nothing of ours loads:
# the report as from a program (its trace lines and blank lines left out: a
# loaded library's traces are not yet those of a program).
suite_library() {
  local status=0
  (cd "$2" && env -i PATH="$PATH" "${emulator[@]}" ./suite_runner >library.out 2>library.err) ||
    status=$?
  [[ $status == 1 && ! -s $2/library.err ]] ||
    { echo "suite_runner: exit status $status"; cat "$2/library.err"; return 1; }
  normalise "$1" <"$here/expected.library.stdout" |
    diff -u - <(grep -v -e '^[^ []' -e '^$' "$2/library.out" | normalise "$1")
}

# A Clang consumer with full link-time optimisation of its own code links the
# package built without it, and reports as a Release build does:
# full_lto <package gcc|clang> <lld|gold>.
full_lto() {
  local dir=$work/full-lto-$1-$2
  cmake -S "$here" -B "$dir/build" -G Ninja "$(compiler_args clang)" -DCMAKE_BUILD_TYPE=Release \
    -DOPTIONS_USE=package -DCMAKE_PREFIX_PATH="$work/prefix-$1" -DCMAKE_CXX_FLAGS=-flto=full \
    -DCMAKE_EXE_LINKER_FLAGS="-flto=full -fuse-ld=$2" >"$dir.log" 2>&1 \
    && cmake --build "$dir/build" --target consumer_tests >>"$dir.log" 2>&1 || { cat "$dir.log"; return 1; }
  local status=0
  (cd "$dir" && env -i PATH="$PATH" "${emulator[@]}" build/consumer_tests >out 2>err) || status=$?
  [[ $status == 1 ]] || { echo "consumer_tests: exit status $status, expected 1"; return 1; }
  normalise clang <"$here/expected.noframes.stdout" | diff -u - <(normalise clang <"$dir/out")
}

# A debug test program whose build lifted the depth limit to 5000.
deep_limit() {
  DEPTH=4000 "${emulator[@]}" "$1/deep_recursion" >/dev/null 2>&1 || { echo "4000 calls deep stopped"; return 1; }
  local status=0
  DEPTH=6000 "${emulator[@]}" "$1/deep_recursion" >/dev/null 2>"$1/deep.err" || status=$?
  [[ $status == 1 ]] && grep -q '(5000 function calls)' "$1/deep.err" ||
    { echo "6000 calls deep: status $status"; tail -n 2 "$1/deep.err"; return 1; }
}

# gdb, started in the build folder, lists the sources of the test program,
# the ordinary programs and the plain library as it would without us.
sources_found() {
  local program routine expected listing
  for program in consumer_tests:main:runProgram option_only:main:sumTo \
    plain_program:main:plainAnswer plain_program:plainAnswer:'question \* 6'; do
    IFS=: read -r program routine expected <<<"$program"
    listing=$(cd "$1" && gdb -nx -batch -ex "list $routine" "./$program" 2>&1)
    grep -q "$expected" <<<"$listing" ||
      { echo "gdb lists no source of $routine in $program:"; echo "$listing"; return 1; }
  done
}

# The suites written for the peers pass, each in the harness's report.
compat_suites() {
  local program expected out
  for program in "compat_gtest:[SKIPPED] Skipped" "compat_catch2:[OK] sections" \
    "compat_doctest:[OK] subcases"; do
    expected=${program#*:}
    program=${program%%:*}
    out=$(env -i PATH="$PATH" "${emulator[@]}" "$1/$program" 2>&1) ||
      { echo "$program failed:"; echo "$out"; return 1; }
    grep -qF "$expected" <<<"$out" || { echo "$program: no \"$expected\" in:"; echo "$out"; return 1; }
  done
  # Each discovered by its peer's own module, and run by CTest one by one.
  ((${#emulator[@]})) && return 0
  out=$(cd "$1" && ctest -R '^peer\.' --output-on-failure 2>&1) ||
    { echo "the peers' discovery:"; echo "$out"; return 1; }
  grep -qF '100% tests passed, 0 tests failed out of 4' <<<"$out" ||
    { echo "the peers' discovery found other tests:"; echo "$out"; return 1; }
}

# The program that uses Option alone: its result, exit status 0.
run_option_only() {
  local out status=0
  out=$("${emulator[@]}" "$1") || status=$?
  [[ $status == 0 ]] || { echo "$1: exit status $status, expected 0"; return 1; }
  diff -u "$here/expected.option_only.stdout" - <<<"$out"
}

# The optional value's headers alone, no library, from the sources or from
# an installed prefix: header_only <gcc|clang> [<package gcc|clang>].
header_only() {
  local include=$source program=$work/header-only-$1
  if [[ $# == 2 ]]; then
    include=$work/prefix-$2/include/options
    program=$work/installed-only-$1-$2
  fi
  compile "$1" -std=c++20 -Wall -Wextra -Wpedantic -Werror -I "$include" \
    "$here/option_only.cpp" -o "$program" && run_option_only "$program"
}

# Every installed header compiles on its own, with nothing but the prefix's
# include folder, and warns about nothing under a strict project's warnings
# as that project's own code (not as a system header) as <options/...>,
# with both folders the package gives on the include path;
# so does a file of checks: installed_headers <gcc|clang> <package gcc|clang>.
# One compile judges both of a header: quoted, with the inner folder alone
# and the strict warnings. The outer folder holds only options/, so adding it
# finds nothing new for a header that compiles without it, and the spelling
# <options/...> names the same file. A header that fails is compiled both
# ways again, whose verdicts are the check's and tell which way it fails.
strict_warnings=(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Werror)
installed_headers() {
  local include=$work/prefix-$2/include header failed=0 strict=("${strict_warnings[@]}")
  [[ $1 != gcc ]] || strict+=(-Wuseless-cast)
  # Away from the sources: a quoted include from standard input looks in the
  # working folder first.
  cd "$work"
  [[ $(ls "$include") == options ]] || { echo "$include holds more than options/"; return 1; }
  while read -r header; do
    echo '#include "'"$header"'"' | compile "$1" -std=c++20 -fsyntax-only -I "$include/options" \
      "${strict[@]}" -x c++ - 2>/dev/null && continue
    echo '#include "'"$header"'"' | compile "$1" -std=c++20 -fsyntax-only -I "$include/options" \
      -x c++ - || { echo "$header does not compile on its own"; failed=1; }
    echo "#include <options/$header>" | compile "$1" -std=c++20 -fsyntax-only -I "$include" \
      -I "$include/options" "${strict[@]}" -x c++ - || { echo "<options/$header> warns or fails"; failed=1; }
  done < <(cd "$include/options" && find . -path ./compat -prune -o -name '*.hpp' -printf '%P\n' | sort)
  # A peer's headers keep its own spellings ("gtest/gtest.h"), found through
  # the folder its target adds; without it, "catch2/catch.hpp" would find the
  # peer's own header if it is installed.
  for peer in "$include"/options/compat/*/; do
    while read -r header; do
      echo '#include "'"$header"'"' | compile "$1" -std=c++20 -fsyntax-only -I "$peer" \
        -I "$include/options" "${strict[@]}" -x c++ - ||
        { echo "compat/$(basename "$peer")/$header warns or fails"; failed=1; }
    done < <(cd "$peer" && find . \( -name '*.h' -o -name '*.hpp' \) -printf '%P\n' | sort)
  done
  compile "$1" -std=c++20 -fsyntax-only -I "$include" -I "$include/options" "${strict[@]}" \
    "$here/strict_checks.cpp" || { echo "strict_checks.cpp warns or fails"; failed=1; }
  return "$failed"
}

# The installed libraries define no routine under a name that is not ours
# (a library of the consumer's own must not meet a name of ours), apart from the
# hooks that the compiler and the C++ runtime call and the `main` of the
# ready-made mains (harness_main, gtest_main, catch2_main): library_symbols <package>.
library_symbols() {
  local foreign
  foreign=$(nm -g --defined-only "$work/prefix-$1"/lib/*.a 2>/dev/null |
    awk 'NF == 3 && $2 ~ /^[TDBR]$/ && $3 !~ /^(_Z|options_|DW\.ref\.)/ { print $3 }' |
    grep -vxE '__cxa_throw|__cxa_begin_catch|__cyg_profile_func_(enter|exit)|main' |
    sort -u || true)
  [[ -z $foreign ]] || { echo "names not ours:" $foreign; return 1; }
}

# A build without CMake, from the installed pkg-config modules alone:
# pkgconfig_build <gcc|clang> <package gcc|clang>. Compiled as a Makefile
# would, with pkg-config's lines, optimised without debug information (the
# expected report of Release), then with it, where every trace file must be
# relative to the folders the build names. Meson's dependency() too, on the
# build machine, which Meson builds for without a cross file.
pkgconfig_build() {
  local dir=$work/pkgconfig-$1-$2 status=0 flags pc
  pc=$(dirname "$(find "$work/prefix-$2" -name options-harness.pc)")
  export PKG_CONFIG_PATH=$pc
  flags=$(pkg-config --cflags --libs options-harness) || return 1
  # Shared libraries outside the loader's folders: found by the program's own path.
  flags+=" -Wl,-rpath,$(pkg-config --variable=libdir options-harness)"
  mkdir "$dir"
  # shellcheck disable=SC2086 # pkg-config's words
  (cd "$here" && compile "$1" -std=c++20 -O2 consumer_tests.cpp $flags -o "$dir/consumer_tests") ||
    return 1
  (cd "$dir" && "${emulator[@]}" ./consumer_tests >out 2>err) || status=$?
  [[ $status == 1 && ! -s $dir/err ]] || { echo "consumer_tests: status $status"; cat "$dir/err"; return 1; }
  normalise "$1" <"$here/expected.noframes.stdout" | diff -u - <(normalise "$1" <"$dir/out") || return 1

  local roots=(-DOPTIONS_TRACE_SOURCE_ROOT="\"$here/\""
    -DOPTIONS_TRACE_HEADERS_ROOT="\"$(pkg-config --variable=includedir options-harness)/\"")
  # shellcheck disable=SC2086
  (cd "$here" && compile "$1" -std=c++20 -O2 -g "${roots[@]}" consumer_tests.cpp $flags \
    -o "$dir/consumer_tests_g") || return 1
  (cd "$dir" && "${emulator[@]}" ./consumer_tests_g >out_g 2>&1) || true
  grep -q 'options/optional/options.hpp([0-9]*) options::Option<long>::get' "$dir/out_g" &&
    ! grep -qE '^(/|\.\./)' "$dir/out_g" || { echo "trace files not relative:"; cat "$dir/out_g"; return 1; }

  ((${#emulator[@]} == 0)) || return 0
  CXX=$(compiler "$1") meson setup --buildtype=release "$dir/meson" "$here" >"$dir/meson.log" 2>&1 &&
    ninja -C "$dir/meson" >>"$dir/meson.log" 2>&1 || { cat "$dir/meson.log"; return 1; }
  status=0
  (cd "$dir" && meson/consumer_tests >meson.out 2>&1) || status=$?
  # Meson names the sources relative to its build folder, the check's
  # position with them.
  [[ $status == 1 ]] && normalise "$1" <"$here/expected.noframes.stdout" |
    diff -u - <(sed -E 's|^    [^ ]*/consumer_tests\.cpp|    consumer_tests.cpp|' "$dir/meson.out" | normalise "$1") ||
    { echo "meson's consumer_tests: status $status"; return 1; }
}

# Whether a cell of the small matrix: cell <use> <gcc|clang> <config>.
in_small() {
  case $1 in
    package-*) [[ $2 == gcc && $3 == Debug || $2 == clang && $3 == Release ]] ;;
    subdirectory) [[ $2 == gcc ]] ;;
    fetch) [[ $2 == clang ]] ;;
  esac
}

# Runs "$@" as the cell named by the arguments, in the background.
names=()
start() {
  if [[ $1 == cell && -n ${OPTIONS_MATRIX_SMALL-} ]] && ! in_small "${@:2}"; then return; fi
  local name="$*"
  name=${name// /-}
  names+=("$name")
  (if "$@" >"$work/$name.result" 2>&1; then echo 0; else echo 1; fi >"$work/$name.status") &
}

package gcc Debug >"$work/package-gcc.log" 2>&1 &
gcc_package=$!
built_with=(gcc)
if [[ -z ${OPTIONS_MATRIX_SMALL-} ]]; then
  built_with+=(clang)
  package clang Release >"$work/package-clang.log" 2>&1 &
  clang_package=$!
fi
# The libraries as shared ones (BUILD_SHARED_LIBS), GNU ld's link.
if [[ -z ${OPTIONS_MATRIX_SMALL-} ]]; then
  package gcc Release shared -DBUILD_SHARED_LIBS=ON >"$work/package-shared.log" 2>&1 &
  shared_package=$!
fi
# Cells one after another in one folder, in the background: in_turn
# <folder> <cell arguments, as one word>... Each configures afresh and builds
# again, where the build recompiles only what its commands change: the
# add_subdirectory and FetchContent cells of a compiler compile the
# libraries alike.
in_turn() {
  local folder=$1 each name
  for each in "${@:2}"; do
    name=cell-${each// /-}
    names+=("$name")
  done
  (for each in "${@:2}"; do
    name=cell-${each// /-}
    # shellcheck disable=SC2086 # the cell's arguments
    if CELL_FOLDER=$folder cell $each >"$work/$name.result" 2>&1; then echo 0; else echo 1; fi \
      >"$work/$name.status"
  done) &
}

for cxx in gcc clang; do
  start header_only "$cxx"
  if [[ -n ${OPTIONS_MATRIX_SMALL-} ]]; then
    start cell subdirectory "$cxx" Debug
    start cell fetch "$cxx" Debug
  else
    in_turn "$work/cells-$cxx-Debug" "subdirectory $cxx Debug" "fetch $cxx Debug"
  fi
done
for built in "${built_with[@]}"; do
  pid=$gcc_package
  [[ $built == gcc ]] || pid=$clang_package
  wait "$pid" || { echo "package ($built) did not build:"; cat "$work/package-$built.log"; exit 1; }
  start installed_headers "$built" "$built"
  start library_symbols "$built"
  for cxx in gcc clang; do start pkgconfig_build "$cxx" "$built"; done
  [[ $built != gcc ]] || for linker in lld gold; do start full_lto "$built" "$linker"; done
  for cxx in gcc clang; do
    start header_only "$cxx" "$built"
    for config in Debug Release; do start cell "package-$built" "$cxx" "$config"; done
  done
done
if [[ -n ${shared_package-} ]]; then
  wait "$shared_package" || { echo "shared package did not build:"; cat "$work/package-shared.log"; exit 1; }
  start cell package-shared gcc Debug
  start cell package-shared clang Release
  start pkgconfig_build gcc shared
fi
wait

failed=0
for name in "${names[@]}"; do
  if [[ $(cat "$work/$name.status") == 0 ]]; then
    echo "ok      $name"
  else
    echo "FAILED  $name"
    sed 's/^/        /' "$work/$name.result"
    failed=1
  fi
done
exit "$failed"
