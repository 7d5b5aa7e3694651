#!/usr/bin/env bash
# Takes the README's pictures of the coffee example again: runs
# scripts/example-coffee.sh (its VRML and STL rendered by view3dscene), opens
# the JPEG and the saved scene in the program, and runs the README's
# re-lighting example, putting the photograph, its diffuse map and the
# re-lit photograph side by side. Writes docs/batch-coffee-*.png and
# docs/relight-coffee.png.
#   scripts/screenshot-coffee.sh
# Needs python3-skimage (the photograph), view3dscene (the renders), Xvfb,
# xdotool and ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
command -v view3dscene >/dev/null 2>&1 ||
  { echo "screenshot-coffee: install view3dscene for the renders" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$here/scripts/example-coffee.sh" "$tmp/coffee"
cp "$tmp/coffee/render-vrml.png" "$here/docs/batch-coffee-vrml-view3dscene.png"
cp "$tmp/coffee/render-stl.png" "$here/docs/batch-coffee-stl-view3dscene.png"
"$here/scripts/screenshot-main-window.sh" "$tmp/coffee/coffee.jpg" \
  "$here/docs/batch-coffee-in-the-program.png" "$tmp/coffee/coffee.grid"

# The README's re-lighting example.
photo=/usr/lib/python3/dist-packages/skimage/data/coffee.png
batch=$here/build/tools/photorelief-batch
(
  cd "$tmp"
  "$batch" --seed 1 --image "$photo" --level 4 --pin 2 2 0 --pin 148 2 0 --pin 2 98 0 \
    --pin 148 98 0 --pin 73 72.5 22 --converge 3000 --save dome.grid >/dev/null
  "$batch" --load dome.grid --image "$photo" --converge 400 \
    --remove-light ambient 0 0 0.5 0.5 0.5 --remove-light 1 0 0 0.5 0.5 0.5 \
    --add-light 1 70 180 0.9 0.85 0.7 --add-light ambient 0 0 0.15 0.15 0.2 \
    --kd kd.bmp --relit relit.bmp >/dev/null
  convert "$photo" kd.bmp relit.bmp -resize 300x200 +append "$here/docs/relight-coffee.png"
)
echo "screenshot-coffee: wrote docs/batch-coffee-*.png and docs/relight-coffee.png"
