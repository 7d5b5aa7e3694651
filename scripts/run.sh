#!/usr/bin/env bash
# Installs what is missing, builds every program (the windowed program and
# the command-line tools of tools/) and starts the windowed one.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
cd "$here"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=(photorelief)
for main in tools/*_main.cpp; do
  stem=$(basename "$main" _main.cpp)
  targets+=("photorelief-$stem")
done
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"
exec ./build/photorelief "$@"
