#!/usr/bin/env bash
# Bazel's test protocol, offline, with the Bazel that Debian packages: a
# workspace that depends on this repository runs a cc_test in three shards;
# each shard must run its share of the tests and write its JUnit report
# where Bazel asks, and the shares together must be every test once; then
# again with --test_filter, which selects as a command-line filter does.
#
# The workspace is the README's recipe as it stands: this repository as
# third_party/options, and the stand-ins under bazel/offline/ for what
# Bazel's default workspace would download.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$here/workspace/." "$work/workspace"
mkdir "$work/workspace/third_party"
ln -s "$source" "$work/workspace/third_party/options"
recipe=$(awk '/^# WORKSPACE$/ {on = 1; next} on && /^```/ {exit} on' "$source/README.md")
[[ -n $recipe ]] || { echo "README.md has no WORKSPACE recipe"; exit 1; }
printf 'workspace(name = "bazel_test")\n%s\n' "$recipe" >"$work/workspace/WORKSPACE"

cd "$work/workspace"
# Runs the test with the given arguments, then checks that the three shards
# ran, together, the tests listed in $expected.
run_shards() {
  local status=0
  bazel --batch --output_user_root="$work/root" test //:sharded_test --test_output=errors "$@" \
    >"$work/bazel.log" 2>&1 || status=$?
  if ((status != 0)); then
    cat "$work/bazel.log"
    echo "bazel test $* failed with status $status"
    exit 1
  fi
  logs=$(bazel --batch --output_user_root="$work/root" info bazel-testlogs 2>/dev/null)
  PYTHONPATH="$here/../support" python3 - "$logs/sharded_test" "$expected" <<'PYTHON'
import pathlib
import sys
import xml.etree.ElementTree as ElementTree

from junit_schema import schema_errors

logs = pathlib.Path(sys.argv[1])
expected = sys.argv[2].split(",")
problems, union = [], []
for index in range(3):
    report = logs / f"shard_{index + 1}_of_3" / "test.xml"
    errors = schema_errors(report)
    if errors:
        problems.append(f"shard {index}: not valid against the schema: {errors}")
        continue
    root = ElementTree.parse(report).getroot()
    names = [f"{case.get('classname')}::{case.get('name')}" for case in root.iter("testcase")]
    if root.get("name") != "sharded_test" or names != expected[index::3]:
        problems.append(f"shard {index}: {root.get('name')} ran {names}")
    union += names
if sorted(union) != sorted(expected):
    problems.append(f"the shards together ran {union}")
print("\n".join(problems) or "bazel: three shards, every test once, a JUnit report each")
sys.exit(1 if problems else 0)
PYTHON
}

expected=first::one,first::two,first::three,first::four,second::five,second::six,second::seven
run_shards
# The optional value is header-only, as in the CMake package: no compiled
# library among what it depends on.
libraries=$(bazel --batch --output_user_root="$work/root" query \
  'kind("cc_library", deps(@options//:optional))' 2>/dev/null | grep '^@options//' | sort | tr '\n' ' ')
if [[ $libraries != "@options//:optional @options//:runtime_headers " ]]; then
  echo "@options//:optional depends on: $libraries"
  exit 1
fi
expected=second::five,second::six,second::seven
run_shards '--test_filter=second::*'
