#!/usr/bin/env bash
# Starts veldview, holds W for a second with synthetic key events (or, given "mouse", moves the
# mouse 50 pixels right and 25 down), then ends the program with Alt+F4 or, given "menu", with
# File > Exit through the keyboard. The program's standard output goes to our standard output.
# Usage: drive_keys.sh VELDVIEW LEVEL.swp [hold-w|mouse] [alt-f4|menu]
set -euo pipefail
veldview=$1
level=$2
action=${3:-hold-w}
ending=${4:-alt-f4}

"$veldview" --frames 100000000 "$level" &
viewer=$!
trap 'kill "$viewer" 2>/dev/null || true' EXIT

window=$(timeout 30 xdotool search --sync --onlyvisible --name "Veldmoor Level Viewer" | head -n 1)
[[ -n "$window" ]] || { echo "drive_keys: no window" >&2; exit 1; }
sleep 1
if [[ "$action" == mouse ]]; then
  xdotool mousemove_relative 50 0
  sleep 0.5
  xdotool mousemove_relative -- 0 25
else
  xdotool keydown w
  sleep 1
  xdotool keyup w
fi
sleep 0.3
if [[ "$ending" == menu ]]; then
  xdotool key alt+f
  sleep 0.5
  xdotool key Return
else
  xdotool keydown alt keydown F4
  sleep 0.3
  xdotool keyup F4 keyup alt
fi

for _ in $(seq 100); do
  kill -0 "$viewer" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$viewer" 2>/dev/null; then
  echo "drive_keys: veldview did not end" >&2
  exit 1
fi
trap - EXIT
wait "$viewer"
