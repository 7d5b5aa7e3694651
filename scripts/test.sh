#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Starts a
# virtual X display when none is set, for the interface tests. With clang
# present, also runs each fuzz target for a short, bounded time.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

run_tests() {
  ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600
}
if [ -z "${DISPLAY:-}" ]; then
  export -f run_tests
  xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' bash -c run_tests
else
  run_tests
fi

if [ -x scripts/run-fuzzers.sh ] && command -v clang++ >/dev/null 2>&1; then
  ./scripts/run-fuzzers.sh "${PHOTORELIEF_FUZZ_SECONDS:-20}"
fi
echo "All tests passed."
