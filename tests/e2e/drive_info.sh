#!/usr/bin/env bash
# Starts veldview, opens the info window with B, presses Escape in it (which must not close it),
# clicks its "Close" button, presses B again, reporting after each step "info window open" or
# "info window closed"; then ends the program with Alt+F4.
# Usage: drive_info.sh VELDVIEW LEVEL.swp
set -euo pipefail
veldview=$1
level=$2
source "$(dirname "$0")/drive_common.sh"

start_viewer "$veldview" --frames 100000000 "$level" >/dev/null
xdotool key b
info=$(find_window "^Dialog$" 30) || { echo "no info window"; exit 1; }
xdotool windowfocus "$info"
wait_for_focus "^Dialog$"
report() {
  if window_shown "^Dialog$"; then
    echo "info window open"
  else
    echo "info window closed"
  fi
}
xdotool key Escape
# The window is to stay, and nothing shows that it has handled the key: a pause for it. (Giving
# the main window the keyboard to ask it would give the pointer back to flying mode.)
sleep 0.5
report

# "Close" sits at the bottom right: (323, 217) to (373, 231) of 380 x 238 dialog units.
eval "$(xdotool getwindowgeometry --shell "$info")"
xdotool mousemove $((X + WIDTH * 348 / 380)) $((Y + HEIGHT * 224 / 238)) click 1
wait_until_gone "^Dialog$" || true
report

xdotool windowfocus "$main"
wait_for_focus "^Veldmoor"
xdotool key b
find_window "^Dialog$" 30 >/dev/null || true
report
press_alt_f4
wait_for_viewer
