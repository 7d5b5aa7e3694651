#!/usr/bin/env bash
# Fails on an #include that runs against the layering of the source folders.
# Includes run one way, from the top down:
#
#   tools -> app -> views -> scissors -> io -> illumination -> solver -> grid -> base
#
# A file may include its own folder and any folder below it, never one above.
# grid/ holds the model, CGrid, whose fields are lists and records of the
# layers above it: it may include only the type headers listed below, each of
# which includes only others of the list and base/, so that none leads back
# into grid/ (checked too). tests/, bench/ and
# fuzz/ sit above everything and are not checked; nothing may include them.
#
# Usage: scripts/check-layering.sh [SOURCE_DIR]   (default: the repository)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# From the top down.
layers=(tools app views scissors io illumination solver grid base)

# The headers of upper layers that grid/ may include for CGrid's fields and
# the host's answers.
grid_may_include=(
  solver/SparseRow.h          # the energy's sparse rows
  solver/DirectSolver.h       # the direct solver
  solver/SolverJob.h          # the direct solver's jobs on a worker thread
  solver/PointCstr.h          # the point-constraint list
  solver/Contour.h            # the curve list
  solver/ContourAttributes.h  # the curve editor's answers, for the headless host
  solver/DepthMap.h           # the depth map the surface is drawn towards
  illumination/LightSource.h  # the light records
  illumination/InterpCoefs.h  # the texel record
)

cd "$root"
dirs=()
for d in "${layers[@]}"; do [ -d "$d" ] && dirs+=("$d"); done
files=$(find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# shellcheck disable=SC2086
awk -v layers="${layers[*]}" -v allowed="${grid_may_include[*]}" '
BEGIN {
  n = split(layers, order, " ")
  for (k = 1; k <= n; ++k) rank[order[k]] = n - k  # base lowest
  rank["tests"] = rank["bench"] = rank["fuzz"] = n
  split(allowed, list, " ")
  for (k in list) grid_ok[list[k]] = 1
  bad = 0
}
FNR == 1 {
  file = FILENAME
  folder = substr(file, 1, index(file, "/") - 1)
  # A header grid/ may include must not lead back into grid/.
  guarded = (file in grid_ok)
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
  inc = $0
  sub(/^[^"]*"/, "", inc)
  sub(/".*$/, "", inc)
  slash = index(inc, "/")
  if (slash == 0) next
  target = substr(inc, 1, slash - 1)
  if (!(target in rank)) next
  if (guarded && target != "base" && !(inc in grid_ok)) {
    printf "%s:%d: includes %s, but grid/ includes this header for its fields: it may include only the other headers listed for grid/ and base/\n", file, FNR, inc
    bad = 1
  } else if (rank[target] > rank[folder] && !(folder == "grid" && (inc in grid_ok))) {
    printf "%s:%d: includes %s, against the layering (%s/ sits above %s/)\n", file, FNR, inc, target, folder
    bad = 1
  }
}
END {
  if (bad) {
    print "Includes run one way: " layers " (each folder may include itself and the ones after it)."
    exit 1
  }
}
' $files
echo "Layering: every include runs down the layers."
