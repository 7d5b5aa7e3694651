#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: Xvfb picks a free
# display number itself and says which (-displayfd), so that two of these
# started at once, or beside other X servers, never take the same number.
# The display goes when the command ends; the command's exit status is kept.
#   scripts/with-xvfb.sh COMMAND [ARGS...]
set -euo pipefail
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/log" &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
# Xvfb writes the number once it accepts clients.
for _ in $(seq 300); do
  [ -s "$tmp/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$tmp/log" >&2; echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$tmp/display" ] || { echo "with-xvfb: Xvfb did not start within 30 s" >&2; exit 1; }
DISPLAY=:$(head -n1 "$tmp/display")
export DISPLAY
set +e
"$@"
status=$?
set -e
exit "$status"
