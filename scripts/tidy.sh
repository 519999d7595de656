#!/usr/bin/env bash
# clang-tidy over the project's sources, with the checks of .clang-tidy, on
# the compile commands of a Clang build: the clang preset's tests run it
# (`ctest --preset tidy` alone), or by hand after a configure, e.g.
# `cmake --preset clang`. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# With --architecture-only (a cross build), only the sources whose code
# differs by architecture: those that test the architecture's macros or
# include the header that isolates them. The others read the same on every
# target, and the host's run has judged them.
build=${1:-build-clang}
sources() {
  local all
  all=$(git ls-files 'runtime/*.cpp' 'harness/*.cpp' 'suite/*.cpp' 'examples/*.cpp' \
    'tests/fixtures/*.cpp')
  if [[ ${2-} == --architecture-only ]]; then
    python3 - $all <<'PY'
import pathlib, re, subprocess, sys
# A file's code differs by architecture where it tests the macros, or
# includes (at any depth) a header of ours that does.
headers = subprocess.run(["git", "ls-files", "*.hpp"], capture_output=True, text=True,
                         check=True).stdout.split()
text = {f: pathlib.Path(f).read_text() for f in headers + sys.argv[1:]}
differs = {f for f, t in text.items() if re.search(r"__(x86_64|aarch64)__", t)}
grown = True
while grown:
    grown = False
    for f, t in text.items():
        if f not in differs and any(f'"{h}"' in t for h in differs if h.endswith(".hpp")):
            differs.add(f)
            grown = True
print("\n".join(f for f in sys.argv[1:] if f in differs))
PY
  else
    printf '%s\n' "$all"
  fi
}
findings=$(sources "$@" |
  { xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>&1 || true; } |
  { grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed|^Use -header-filter' || true; })
if grep -qE '(warning|error):' <<<"$findings"; then
  printf '%s\n' "$findings"
  exit 1
fi
echo "clang-tidy: no findings"
