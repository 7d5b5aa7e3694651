#!/usr/bin/env bash
# Starting from a depth map: the "coffee" photograph of Debian's
# python3-skimage (600 x 400) and a depth map of it as a monocular depth
# estimate gives one, blurred at its occlusion edges: the table 0, the
# saucer 4 and the cup 22 (of a range 0 ... 25), then a Gaussian blur of 12
# pixels (2 % of the width). The batch tool solves the map alone ("before")
# and the map with one closed [p] curve round the cup ("after") and exports
# both as STL; with view3dscene installed both solids are rendered to PNG,
# beside the map itself, as the README shows them.
#   scripts/example-depth-map.sh [OUTPUT_DIR]   (default build/example-depth-map)
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
out=${1:-$here/build/example-depth-map}
photo=/usr/lib/python3/dist-packages/skimage/data/coffee.png
batch=$here/build/tools/photorelief-batch
[ -f "$photo" ] || { echo "example-depth-map: install python3-skimage for $photo"; exit 1; }
[ -x "$batch" ] || { echo "example-depth-map: build the batch tool first (scripts/run.sh builds it)"; exit 1; }
mkdir -p "$out"
convert "$photo" -quality 90 "$out/coffee.jpg"
# World 0 ... 150 x 0 ... 100; a pixel is 0.25 world units, rows from the top.
convert -size 600x400 xc:black \
  -fill 'gray(16%)' -draw 'ellipse 278,262 204,126 0,360' \
  -fill 'gray(88%)' -draw 'ellipse 292,122 122,108 0,360' \
  -blur 0x12 -depth 16 -colorspace Gray "$out/blurred-depth.png"
cup="103.50 69.50 102.74 63.49 100.48 57.79 96.85 52.67 92.02 48.39 86.23 45.17 79.79 43.18 73.00 42.50 66.21 43.18 59.77 45.17 53.98 48.39 49.15 52.67 45.52 57.79 43.26 63.49 42.50 69.50 43.26 75.51 45.52 81.21 49.15 86.33 53.98 90.61 59.77 93.83 66.21 95.82 73.00 96.50 79.79 95.82 86.23 93.83 92.02 90.61 96.85 86.33 100.48 81.21 102.74 75.51"
common=(--seed 1 --image "$out/coffee.jpg" --level 7 --depth "$out/blurred-depth.png"
        --depth-range 0 25 --basis direct --converge 5 --force --stats)
# shellcheck disable=SC2086
"$batch" "${common[@]}" --stl "$out/before.stl" --save "$out/before.grid" | grep -E '^(stats|Export)'
# shellcheck disable=SC2086
"$batch" "${common[@]}" --closed-curve p $cup --stl "$out/after.stl" --save "$out/after.grid" |
  grep -E '^(stats|Export)'
command -v view3dscene >/dev/null 2>&1 || { echo "example-depth-map: view3dscene is not installed, no renders"; exit 0; }
for v in before after; do
  cat > "$out/view-$v.wrl" <<WRL
#VRML V2.0 utf8
Viewpoint { position 50 -62 95 orientation 1 0 0 0.72 fieldOfView 0.75 }
NavigationInfo { headlight FALSE }
DirectionalLight { direction 0.5 0.8 -0.5 intensity 0.9 }
DirectionalLight { direction -0.6 0.2 -0.3 intensity 0.25 }
Inline { url "$v.stl" }
WRL
  xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' \
    view3dscene "$out/view-$v.wrl" --screenshot 0 "$out/render-$v.png" --geometry 900x600 >/dev/null 2>&1
  echo "example-depth-map: $out/render-$v.png"
done
convert "$out/blurred-depth.png" -resize 450x300 -depth 8 "$out/blurred-depth-small.png"
echo "example-depth-map: $out/blurred-depth-small.png"
