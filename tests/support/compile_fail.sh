#!/usr/bin/env bash
# A build-time guard holds: the source, compiled with -DGUARD=<n>, fails with
# exactly one error, which carries the expected text. Flags after the text
# go to the compiler (a cross build's target).
#
#   compile_fail.sh COMPILER SOURCE_ROOT SOURCE GUARD EXPECTED_TEXT [FLAG...]
set -uo pipefail
compiler=$1 root=$2 source=$3 guard=$4 expected=$5
flags=("${@:6}")

output=$("$compiler" "${flags[@]}" -std=c++20 -fsyntax-only -I"$root" -DGUARD="$guard" "$source" 2>&1)
status=$?
errors=$(grep -c 'error' <<<"$output" | head -1)
# Clang adds its count of errors ("1 error generated.") to the one error.
errors=$((errors - $(grep -c 'errors\? generated\.' <<<"$output")))
if ((status == 0)); then
  echo "guard $guard: the program built"
elif ((errors != 1)); then
  printf 'guard %s: %d errors, expected one:\n%s\n' "$guard" "$errors" "$output"
elif ! grep -qF -- "$expected" <<<"$output"; then
  printf 'guard %s: the error does not say "%s":\n%s\n' "$guard" "$expected" "$output"
else
  echo "guard $guard: one error, as expected"
  exit 0
fi
exit 1
