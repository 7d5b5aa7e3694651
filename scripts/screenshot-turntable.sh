#!/usr/bin/env bash
# Makes the README's turntable video and its first frame: the batch tool
# shapes a dome over the coffee photograph, the program opens it on a
# virtual X display of its own, the animation recorder records a turn of
# the 3D view, "Export animation as MP4" writes the video, and ffmpeg takes
# its first frame as a PNG.
#   scripts/screenshot-turntable.sh [OUT.png]   (default docs/turntable-first-frame.png)
# Needs Xvfb, xdotool, ImageMagick and ffmpeg (scripts/install-deps.sh installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/docs/turntable-first-frame.png}
exe=$here/build/photorelief
batch=$here/build/tools/photorelief-batch
photo=$here/tests/data/coffee.jpg
if [ ! -x "$exe" ] || [ ! -x "$batch" ]; then
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$here/build" --target photorelief photorelief-batch -j"$(nproc 2>/dev/null || echo 2)"
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# A dome over the photograph (0 ... 150 x 0 ... 100), cut by a [p] curve.
"$batch" --seed 1 --image "$photo" --level 4 --pin 75 50 25 --pin 5 5 0 --pin 145 5 0 \
  --pin 5 95 0 --pin 145 95 0 --curve p 100 0 100 100 --basis direct --converge 50 \
  --save "$tmp/dome.grid" >/dev/null

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$tmp/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "turntable: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$tmp/display")

(cd "$tmp" && HOME="$tmp" "$exe" --seed 1 "$photo" "$tmp/dome.grid" >"$tmp/console.txt" 2>&1) &
pids+=($!)
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name '^Image View$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "turntable: the program's window did not appear" >&2; exit 1; }
sleep 3
eval "$(xdotool getwindowgeometry --shell "$win")"
wx=$X
wy=$Y
click() { xdotool mousemove --sync "$1" "$2"; sleep 0.2; xdotool click 1; sleep 0.3; }

# The 3D view (window rectangle 438, 65, 430 x 430) without its grid lines
# (Ctrl+Alt+G), tilted by a left drag before the recording starts.
cx=$((wx + 438 + 215))
cy=$((wy + 65 + 215))
xdotool mousemove --sync "$cx" "$cy"
sleep 0.2
xdotool key ctrl+alt+g
xdotool mousedown 1
for _ in $(seq 24); do xdotool mousemove_relative --sync 0 5; sleep 0.02; done
xdotool mouseup 1
sleep 0.5

# "Record an animation" (where the compact layout puts it), then Record and
# Pause in the recorder's panel: the recording runs while the view turns.
click $((wx + 514)) $((wy + 598))
panel=""
for _ in $(seq 50); do
  panel=$(xdotool search --onlyvisible --name '^Animation Record Interface$' 2>/dev/null | head -n1 || true)
  [ -n "$panel" ] && break
  sleep 0.1
done
[ -n "$panel" ] || { echo "turntable: the recorder did not open" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$panel")"
px=$X
py=$Y
click $((px + 25)) $((py + 25))
click $((px + 70)) $((py + 25))
xdotool mousemove --sync "$cx" "$cy" mousedown 1
for _ in $(seq 60); do xdotool mousemove_relative --sync -- -6 0; sleep 0.03; done
xdotool mouseup 1
sleep 0.5
click $((px + 25)) $((py + 70))

# Export animation as MP4 (Alt+X, M), the name typed into its chooser.
xdotool mousemove --sync $((wx + 400)) $((wy + 300))
xdotool key alt+x
sleep 0.5
xdotool key m
chooser=""
for _ in $(seq 50); do
  chooser=$(xdotool search --onlyvisible --name '^please input MP4 file name$' 2>/dev/null | head -n1 || true)
  [ -n "$chooser" ] && break
  sleep 0.1
done
[ -n "$chooser" ] || { echo "turntable: the MP4 chooser did not open" >&2; exit 1; }
xdotool windowfocus "$chooser" mousemove --window "$chooser" 20 20
sleep 0.2
xdotool type --delay 15 "$tmp/turntable.mp4"
xdotool key Return
for _ in $(seq 300); do grep -q "ExportAnimationMP4" "$tmp/console.txt" && break; sleep 0.1; done
[ -s "$tmp/turntable.mp4" ] || { echo "turntable: no video was written" >&2; exit 1; }
ffmpeg -v error -y -i "$tmp/turntable.mp4" -frames:v 1 "$out"
echo "turntable: $(grep ExportAnimationMP4 "$tmp/console.txt" | head -n1 | cut -f3-), first frame in $out"
