#!/usr/bin/env bash
# Starts veldview on a level with the info window's text mirrored into a file, hides the help
# panel (H), switches to selection mode (Escape), clicks the middle of the view, presses V and
# waits for the dump in the info window; then ends the program with Alt+F4, which saves the
# screenshot of the last frame.
# Usage: drive_pick.sh VELDVIEW LEVEL.swp SCREENSHOT.png INFO_TEXT_FILE
set -euo pipefail
veldview=$1
level=$2
screenshot=$3
info=$4

rm -f "$info"
VELDVIEW_INFO_TEXT="$info" "$veldview" --frames 100000000 --screenshot "$screenshot" "$level" &
viewer=$!
trap 'kill "$viewer" 2>/dev/null || true' EXIT

main=$(timeout 30 xdotool search --sync --onlyvisible --name "Veldmoor Level Viewer" | head -n 1)
[[ -n "$main" ]] || { echo "drive_pick: no window" >&2; exit 1; }
sleep 1
xdotool key h
xdotool key Escape
sleep 0.5
# The view is the bottom 800 x 600 of the window, under the menu bar.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 300))
sleep 0.3
xdotool click 1
sleep 0.5
xdotool key v
for _ in $(seq 100); do
  [[ -s "$info" ]] && break
  sleep 0.1
done
sleep 1  # a few frames with the selection outlined

xdotool windowfocus "$main"
sleep 0.3
xdotool keydown alt keydown F4
sleep 0.3
xdotool keyup F4 keyup alt
for _ in $(seq 100); do
  kill -0 "$viewer" 2>/dev/null || break
  sleep 0.1
done
trap - EXIT
wait "$viewer"
