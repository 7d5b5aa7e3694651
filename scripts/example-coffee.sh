#!/usr/bin/env bash
# The batch tool's example on a real photograph: the "coffee" sample photograph
# of Debian's python3-skimage (a cup on a saucer, 600 x 400), as a JPEG. The
# table is pinned at 0, the saucer at 4 and the coffee at 22; a [p] curve runs
# along the saucer's visible rim and a closed one round the cup, so that each
# stands out with a step. The scene is solved and exported as a grid file,
# VRML with its texture, STL and glTF; with view3dscene installed the VRML and
# the STL are rendered to PNG as the README shows them.
#   scripts/example-coffee.sh [OUTPUT_DIR]   (default build/example-coffee)
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
out=${1:-$here/build/example-coffee}
photo=/usr/lib/python3/dist-packages/skimage/data/coffee.png
batch=$here/build/tools/photorelief-batch
[ -f "$photo" ] || { echo "example-coffee: install python3-skimage for $photo"; exit 1; }
[ -x "$batch" ] || { echo "example-coffee: build the batch tool first (scripts/run.sh builds it)"; exit 1; }
mkdir -p "$out"
convert "$photo" -quality 90 "$out/coffee.jpg"
"$batch" --seed 1 --image "$out/coffee.jpg" --level 4 \
  --pin 2 2 0 \
  --pin 148 2 0 \
  --pin 2 98 0 \
  --pin 148 98 0 \
  --pin 75 98 0 \
  --pin 2 50 0 \
  --pin 148 50 0 \
  --pin 30.00 25.00 4 \
  --pin 110.00 25.00 4 \
  --pin 70.00 7.00 4 \
  --pin 37.50 50.00 4 \
  --pin 107.50 45.00 4 \
  --pin-slope 73.00 72.50 22 0 0 \
  --pin 57.50 77.50 22 \
  --pin 87.50 77.50 22 \
  --pin 73.00 57.50 22 \
  --curve p 98.75 60.30 102.28 58.63 108.57 54.75 113.67 50.25 117.42 45.27 119.73 39.97 120.50 34.50 119.73 29.03 117.42 23.73 113.67 18.75 108.57 14.25 102.28 10.37 95.00 7.22 86.94 4.90 78.36 3.48 69.50 3.00 60.64 3.48 52.06 4.90 44.00 7.22 36.72 10.37 30.43 14.25 25.33 18.75 21.58 23.73 19.27 29.03 18.50 34.50 19.27 39.97 21.58 45.27 25.33 50.25 30.43 54.75 36.72 58.63 44.00 61.78 \
  --closed-curve p 103.50 69.50 102.74 63.49 100.48 57.79 96.85 52.67 92.02 48.39 86.23 45.17 79.79 43.18 73.00 42.50 66.21 43.18 59.77 45.17 53.98 48.39 49.15 52.67 45.52 57.79 43.26 63.49 42.50 69.50 43.26 75.51 45.52 81.21 49.15 86.33 53.98 90.61 59.77 93.83 66.21 95.82 73.00 96.50 79.79 95.82 86.23 93.83 92.02 90.61 96.85 86.33 100.48 81.21 102.74 75.51 \
  --converge 3000 --save "$out/coffee.grid" --vrml "$out/coffee.wrl" --texture --force \
  --stl "$out/coffee.stl" --glb "$out/coffee.glb" --stats | grep -E '^(stats|Export)'
command -v view3dscene >/dev/null 2>&1 || { echo "example-coffee: view3dscene is not installed, no renders"; exit 0; }
cat > "$out/view-vrml.wrl" <<'WRL'
#VRML V2.0 utf8
Viewpoint { position 75 -45 120 orientation 1 0 0 0.62 fieldOfView 0.7 }
NavigationInfo { headlight TRUE }
Inline { url "coffee.wrl" }
WRL
cat > "$out/view-stl.wrl" <<'WRL'
#VRML V2.0 utf8
Viewpoint { position 50 -62 95 orientation 1 0 0 0.72 fieldOfView 0.75 }
NavigationInfo { headlight FALSE }
DirectionalLight { direction 0.5 0.8 -0.5 intensity 0.9 }
DirectionalLight { direction -0.6 0.2 -0.3 intensity 0.25 }
Inline { url "coffee.stl" }
WRL
for v in vrml stl; do
  xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' \
    view3dscene "$out/view-$v.wrl" --screenshot 0 "$out/render-$v.png" --geometry 900x600 >/dev/null 2>&1
  echo "example-coffee: $out/render-$v.png"
done
