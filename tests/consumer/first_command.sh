#!/usr/bin/env bash
# A fresh clone's first command, as the README gives it, in a copy of the
# tracked files as they stand:
#
#   first_command.sh build       the build compiles the libraries and the
#                                self-check program only, which then runs
#   first_command.sh configure   configure prints nothing but CMake's own
#                                lines ("-- ...") and nothing on standard error
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/clone"
(cd "$source" && git ls-files -z | xargs -0 -I{} sh -c 'test ! -e "$1" || echo "$1"' _ {} |
  tr '\n' '\0' | xargs -0 cp --parents -t "$work/clone")
cd "$work/clone"

cmake -S . -B build -G Ninja >configure.out 2>configure.err || { cat configure.out configure.err; exit 1; }
case $1 in
  configure)
    noise=$( { grep -v '^-- ' configure.out || true; cat configure.err; } )
    [[ -z $noise ]] || { echo "configure printed more than CMake's own lines:"; echo "$noise"; exit 1; }
    ;;
  build)
    cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >build.out 2>&1 || { cat build.out; exit 1; }
    build/options >/dev/null || { echo "build/options failed"; exit 1; }
    compiled=$(python3 -c 'import json, sys
for entry in json.load(open(sys.argv[1])): print(entry["file"])' build/compile_commands.json)
    foreign=$(grep -vE "^$PWD/(runtime|harness|suite)/" <<<"$compiled" || true)
    [[ -z $foreign ]] || { echo "the first command compiles more than it runs:"; echo "$foreign"; exit 1; }
    ;;
esac
