#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Starts a
# virtual X display when none is set, for the interface tests; runs the core
# suites again under the address and undefined-behaviour sanitizers; with
# clang present, also runs each fuzz target for a short, bounded time.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
cd "$here"

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

# three.js's VRML loader reads our exports in a test; the test skips when it
# cannot be installed (no npm or no registry).
if command -v npm >/dev/null 2>&1 && [ ! -d build/node_modules/three ]; then
  npm install --prefix build --no-audit --no-fund --silent three@0.187.0 >/dev/null 2>&1 ||
    echo "three.js could not be installed: the VRML reader test will skip"
fi
# The Khronos glTF validator reads the .glb export in a test, which skips
# likewise when it cannot be installed.
if command -v npm >/dev/null 2>&1 && [ ! -d build/node_modules/gltf-validator ]; then
  npm install --prefix build --no-audit --no-fund --silent gltf-validator@2.0.0-dev.3.10 >/dev/null 2>&1 ||
    echo "gltf-validator could not be installed: the glTF reader test will skip"
fi

# The interface suites drive real windows side by side on one virtual
# display (started with a number Xvfb picks, so that no other server takes
# it); the end-to-end suites start displays of their own the same way.
# Some end-to-end suites still lose a drag or a click on a machine with
# every core busy: a test that fails is run once more, and fails the run if
# it fails again.
ctest_args=(--test-dir build --output-on-failure -j"$jobs" --timeout 600 --repeat until-pass:2)
if [ -z "${DISPLAY:-}" ]; then
  ./scripts/with-xvfb.sh ctest "${ctest_args[@]}"
else
  ctest "${ctest_args[@]}"
fi

# The core suites once more under AddressSanitizer and UBSan.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHOTORELIEF_SANITIZE=ON \
  -DPHOTORELIEF_UI=OFF -DPHOTORELIEF_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  PHOTORELIEF_THREE_PREFIX="$here/build" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900

if [ -x scripts/run-fuzzers.sh ] && command -v clang++ >/dev/null 2>&1; then
  ./scripts/run-fuzzers.sh "${PHOTORELIEF_FUZZ_SECONDS:-20}"
fi
echo "All tests passed."
