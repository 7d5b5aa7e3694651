#!/usr/bin/env bash
# Builds every fuzz target (fuzz/fuzz_*.cpp) with clang into build-fuzz and
# runs each for N seconds (default 20), seeded with the good files of the
# tests. Prints the executions and findings of each target; exits nonzero
# when any target crashed. Without clang it says so and exits 0.
#   scripts/run-fuzzers.sh [SECONDS]
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PHOTORELIEF_FUZZ_BUILD:-$root/build-fuzz}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzzers: clang++ not found, the fuzz targets are not run"
  exit 0
fi

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPHOTORELIEF_UI=OFF -DBUILD_TESTING=OFF -DPHOTORELIEF_BENCH=OFF >/dev/null
targets=()
for src in "$root"/fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

# Seeds of a target: fuzz/corpus_<stem>/ and the test files of its kind.
seed_pattern() {
  case "$1" in
    gridfile) echo "*.grid" ;;
    bmp) echo "*.bmp" ;;
    image) echo "*.jpg" ;;
    *) echo "" ;;
  esac
}
max_len() {
  case "$1" in
    gridfile) echo 16384 ;;
    bmp) echo 70000 ;;
    image) echo 20000 ;;
    *) echo 4096 ;;
  esac
}

failed=0
for name in "${targets[@]}"; do
  stem=${name#fuzz_}
  work="$build/fuzz-run/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  if [ -d "$root/fuzz/corpus_$stem" ]; then cp "$root/fuzz/corpus_$stem"/* "$work/corpus/" 2>/dev/null || true; fi
  pattern=$(seed_pattern "$stem")
  if [ -n "$pattern" ]; then
    find "$root/tests/data" -maxdepth 1 -name "$pattern" -exec cp {} "$work/corpus/" \;
  fi
  log="$work/log.txt"
  set +e
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len="$(max_len "$stem")" -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  seeds=$(find "$work/corpus" -type f | wc -l)
  if [ "$rc" -eq 0 ]; then
    echo "run-fuzzers: $name: ${runs:-?} executions in ${seconds}s, corpus $seeds inputs, no finding"
  else
    failed=1
    echo "run-fuzzers: $name: FAILED (exit $rc) after ${runs:-?} executions; artifacts in $work/artifacts"
    grep -E "ERROR|runtime error|SUMMARY|Test unit written" "$log" | head -20 || true
  fi
done
exit "$failed"
