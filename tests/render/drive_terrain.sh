#!/usr/bin/env bash
# Starts veldview on a level, hides the help panel (H), optionally switches Options > Terrain >
# "Draw Outline" on or Options > Renderer > "Shadows" off through the keyboard, waits for the
# ground in view to be painted and ends the program with Alt+F4, which saves the screenshot of the last frame.
# Usage: drive_terrain.sh VELDVIEW LEVEL.swp SCREENSHOT.png [outline|no-shadows]
set -euo pipefail
veldview=$1
level=$2
screenshot=$3
option=${4:-}

source "$(dirname "$0")/../e2e/drive_common.sh"

start_viewer "$veldview" --frames 100000000 --screenshot "$screenshot" "$level"
xdotool key h
if [[ "$option" == outline ]]; then
  xdotool key alt+o
  wait_for_menu Options
  xdotool key t
  wait_for_menu Terrain
  xdotool key o
  wait_for_menu ""
elif [[ "$option" == no-shadows ]]; then
  # The menu opens on "Terrain", "Renderer" follows; its submenu opens on "Fog", then "Shadows".
  xdotool key alt+o
  wait_for_menu Options
  xdotool key Down Right
  wait_for_menu Renderer
  xdotool key Down Return
  wait_for_menu ""
fi
wait_until_handled

press_alt_f4
wait_for_viewer
