#!/usr/bin/env bash
# Takes the README's picture of the program: starts it on a virtual X display
# of its own, lets the start-up surface converge, turns the 3D view with a
# left drag so the surface is seen at an angle, and saves the window as a PNG.
#   scripts/screenshot.sh [OUT.png]      (default docs/screenshot-3d-view.png, the
#                                        picture the README shows)
# Needs Xvfb, xdotool and ImageMagick (scripts/install-deps.sh installs them).
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
out=${1:-$here/docs/screenshot-3d-view.png}
exe=$here/build/photorelief
if [ ! -x "$exe" ]; then
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$here/build" --target photorelief -j"$(nproc 2>/dev/null || echo 2)"
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to fd 5.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$tmp/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$tmp/display")

"$exe" --seed 1 >"$tmp/console.txt" 2>&1 &
pids+=($!)
win=""
for _ in $(seq 50); do
  win=$(xdotool search --name '^Image View$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "screenshot: the program's window did not appear" >&2; exit 1; }
sleep 3  # the start-up surface converges in about 30 ticks

# A left drag in the 3D view (window rectangle 438, 23, 430 x 430) tilts
# the camera: the eye rises towards the top of the image.
eval "$(xdotool getwindowgeometry --shell "$win")"
cx=$((X + 438 + 215))
cy=$((Y + 23 + 215))
xdotool mousemove --sync "$cx" "$cy" mousedown 1
for _ in $(seq 36); do xdotool mousemove_relative --sync 0 5; done
for _ in $(seq 16); do xdotool mousemove_relative --sync -- -5 0; done
xdotool mouseup 1
sleep 0.5
mkdir -p "$(dirname "$out")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "screenshot: wrote $out"
