#!/bin/sh
# Builds the libFuzzer harnesses with clang in the build folder given and runs each one for a
# bounded time, starting from a copy of the seed corpus; the repository is never written to.
# Fails when any harness reports a finding. Findings are kept in <build>/fuzz-findings.
#
#   fuzz/run.sh BUILD_DIR              each harness runs KOVRIN_FUZZ_SECONDS seconds (default 60)
#   KOVRIN_FUZZ_SECONDS=600 fuzz/run.sh build-fuzz
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$1
seconds=${KOVRIN_FUZZ_SECONDS:-60}
harnesses="paragraph insert_br run"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKOVRIN_FUZZ=ON -DKOVRIN_BUILD_UI=OFF -DKOVRIN_BUILD_BENCH=OFF -DKOVRIN_WERROR=ON >/dev/null
targets=""
for h in $harnesses; do targets="$targets ${h}_fuzzer"; done
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
findings="$build/fuzz-findings"
failed=""
summary=""
for h in $harnesses; do
  cp -R "$here/corpus/$h" "$scratch/$h"
  mkdir -p "$scratch/artifacts-$h"
  log="$scratch/$h.log"
  echo "== ${h}_fuzzer: $seconds s"
  # -max_len keeps the quadratic reference fast; -timeout catches a hang, -rss_limit_mb a runaway.
  if "$build/fuzz/${h}_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$scratch/artifacts-$h/" \
      "$scratch/$h" >"$log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed="$failed $h"
    tail -n 40 "$log"
    mkdir -p "$findings"
    cp "$scratch/artifacts-$h"/* "$findings"/ 2>/dev/null || true
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary="$summary
${h}_fuzzer: $status, ${runs:-?} executions in $seconds s"
done

echo "$summary"
if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed (inputs in $findings)" >&2
  exit 1
fi
