#!/usr/bin/env bash
# Takes the README's picture of the main window with a photograph: makes a
# scene over a photograph (BMP, PNG or JPEG) with the batch tool, opens both in the
# program from its command line on a virtual X display of its own, tilts the
# 3D view with a left drag and saves the window as a PNG.
#   scripts/screenshot-main-window.sh [PHOTO] [OUT.png] [SCENE.grid]
# PHOTO defaults to scikit-image's coffee.png (Debian package
# python3-skimage); OUT to docs/screenshot-main-window.png; a SCENE given
# is opened instead of the one made here. Needs Xvfb,
# xdotool and ImageMagick (scripts/install-deps.sh installs them).
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
photo=${1:-/usr/lib/python3/dist-packages/skimage/data/coffee.png}
out=${2:-$here/docs/screenshot-main-window.png}
scene=${3:-}
[ -r "$photo" ] || { echo "screenshot: no photograph $photo (give one as the first argument)" >&2; exit 1; }
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" --target photorelief photorelief-batch -j"$(nproc 2>/dev/null || echo 2)" >/dev/null

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# A scene over the photograph unless one is given: the cup raised above
# the saucer, the saucer above the table.
if [ -n "$scene" ]; then
  cp "$scene" "$tmp/scene.grid"
else
  "$here/build/tools/photorelief-batch" --seed 1 --image "$photo" \
    --pin 72 72 18 --pin 60 75 18 --pin 84 72 18 --pin 70 40 6 --pin 40 40 6 --pin 100 35 6 \
    --pin 5 5 0 --pin 145 5 0 --pin 5 95 0 --pin 145 95 0 \
    --converge 600 --save "$tmp/scene.grid" >/dev/null
fi

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$tmp/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$tmp/display")

"$here/build/photorelief" --seed 1 "$photo" "$tmp/scene.grid" >"$tmp/console.txt" 2>&1 &
pids+=($!)
win=""
for _ in $(seq 50); do
  win=$(xdotool search --onlyvisible --name '^Image View$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "screenshot: the program's window did not appear" >&2; exit 1; }
sleep 3

# A left drag in the 3D view tilts the camera so that the relief shows.
eval "$(xdotool getwindowgeometry --shell "$win")"
cx=$((X + 438 + 215))
cy=$((Y + 23 + 215))
xdotool mousemove --sync "$cx" "$cy" mousedown 1
for _ in $(seq 30); do xdotool mousemove_relative --sync 0 5; done
for _ in $(seq 12); do xdotool mousemove_relative --sync -- -5 0; done
xdotool mouseup 1
xdotool mousemove --sync $((X + 200)) $((Y + 60))
sleep 1
mkdir -p "$(dirname "$out")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "screenshot: wrote $out"
