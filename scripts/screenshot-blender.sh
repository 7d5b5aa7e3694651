#!/usr/bin/env bash
# Takes the README's pictures of the exports in Blender: the coffee example
# as a glb with its depth gaps left open and closed (--close-gaps), and a
# creased dome in grey, once shaded with the file's normals and once flat,
# each pair side by side in docs/blender-gaps.png and docs/blender-normals.png.
#   scripts/screenshot-blender.sh
# Needs Blender (Debian's blender package, run without a window) and
# python3-numpy, python3-skimage and ImageMagick; takes a minute or two.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
command -v blender >/dev/null 2>&1 || { echo "screenshot-blender: install blender" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
batch=$here/build/tools/photorelief-batch
render() { blender -b -P "$here/scripts/blender-render.py" -- "$@" 2>&1 | grep '^blender-render:'; }

"$here/scripts/example-coffee.sh" "$tmp/coffee" >/dev/null
"$batch" --load "$tmp/coffee/coffee.grid" --image "$tmp/coffee/coffee.jpg" \
  --glb "$tmp/open.glb" >/dev/null
"$batch" --load "$tmp/coffee/coffee.grid" --image "$tmp/coffee/coffee.jpg" \
  --glb "$tmp/closed.glb" --close-gaps >/dev/null
render "$tmp/open.glb" "$tmp/open.png"
render "$tmp/closed.glb" "$tmp/closed.png"
convert "$tmp/open.png" "$tmp/closed.png" +append "$here/docs/blender-gaps.png"

# A dome pinned at its middle and near the corners, creased by an [n] curve.
"$batch" --seed 1 --level 4 --image /usr/lib/python3/dist-packages/skimage/data/coffee.png \
  --pin 2 2 0 --pin 148 2 0 --pin 2 98 0 --pin 148 98 0 --pin 75 50 25 --pin 40 30 8 \
  --curve n 30 50 120 50 --converge 3000 --glb "$tmp/dome.glb" >/dev/null
render "$tmp/dome.glb" "$tmp/smooth.png" plain
render "$tmp/dome.glb" "$tmp/flat.png" plain flat
convert "$tmp/smooth.png" "$tmp/flat.png" +append "$here/docs/blender-normals.png"
echo "screenshot-blender: wrote docs/blender-gaps.png and docs/blender-normals.png"
