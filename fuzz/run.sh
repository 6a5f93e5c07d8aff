#!/usr/bin/env bash
# Builds the fuzz targets with clang in build/fuzz and runs one of them (or
# all, one after the other) for a given time.
#
#   fuzz/run.sh TARGET SECONDS [libFuzzer options...]
#   TARGET: arg, number, input, wav or all
#   FUZZ_JOBS=N runs N fuzzing processes side by side (default 1).
#
# The committed seeds of fuzz/corpus/TARGET are read, and the dictionary
# fuzz/TARGET.dict of the target's tokens; what the fuzzer adds
# goes to build/fuzz/corpus/TARGET. Crash inputs land in
# build/fuzz/artifacts/TARGET/; copy each into tests/fuzz_regressions/TARGET/
# once its fault is fixed. The run's log is build/fuzz/TARGET.log (and
# build/fuzz/work/TARGET/fuzz-N.log per job).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
targets=(arg number input wav)
if [ $# -lt 2 ]; then
  echo "usage: $0 {${targets[*]// /|}|all} SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
build=$top/build/fuzz
jobs=${FUZZ_JOBS:-1}

cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONILO_FUZZ=ON -DSONILO_TESTS=OFF >/dev/null
if [ "$target" = all ]; then
  run=("${targets[@]}")
else
  run=("$target")
fi
cmake --build "$build" -j "$(nproc)" --target "${run[@]/#/fuzz_}" >/dev/null

status=0
for t in "${run[@]}"; do
  corpus=$build/corpus/$t
  artifacts=$build/artifacts/$t
  work=$build/work/$t  # the jobs' fuzz-N.log files
  mkdir -p "$corpus" "$artifacts" "$work"
  echo "== fuzz_$t for ${seconds}s (${jobs} job(s)); log: $build/$t.log"
  (cd "$work" && "$build/bin/fuzz_$t" "$corpus" "$top/fuzz/corpus/$t" \
      -max_total_time="$seconds" -artifact_prefix="$artifacts/" -print_final_stats=1 \
      $( [ -f "$top/fuzz/$t.dict" ] && echo "-dict=$top/fuzz/$t.dict" ) \
      $( [ "$jobs" -gt 1 ] && echo "-jobs=$jobs -workers=$jobs" ) "$@" \
      >"$build/$t.log" 2>&1) || status=1
  tail -n 12 "$build/$t.log"
  ls "$artifacts" | sed 's/^/   artifact: /'
done
exit $status
