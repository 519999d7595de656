#!/usr/bin/env bash
# Runs one fuzz target for FUZZ_SECONDS (default 20) from its seeds; new
# inputs go to a working corpus, never into the seeds. Fails when the target
# finds an input that breaks its check; the input is kept in <work>/artifacts/.
#
#   run_target.sh <fuzz target> <seeds> <work folder>
set -euo pipefail
target=$1 seeds=$2 work=$3
seconds=${FUZZ_SECONDS:-20}
mkdir -p "$work/corpus" "$work/artifacts"
log=$work/fuzz.log
if "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds" >"$log" 2>&1; then
  echo "$(basename "$target"): $(grep -m1 '^Done' "$log")"
else
  tail -n 40 "$log" >&2
  echo "$(basename "$target") failed (inputs in $work/artifacts/)" >&2
  exit 1
fi
