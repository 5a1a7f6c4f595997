#!/usr/bin/env bash
# Starts veldview on a level, hides the help panel (H), optionally switches Options > Terrain >
# "Draw Outline" on or Options > Renderer > "Shadows" off through the keyboard, lets the terrain
# bake for a while and ends the program with Alt+F4, which saves the screenshot of the last frame.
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
  sleep 0.5
  xdotool key t
  sleep 0.5
  xdotool key o
elif [[ "$option" == no-shadows ]]; then
  # The menu opens on "Terrain", "Renderer" follows; its submenu opens on "Fog", then "Shadows".
  xdotool key alt+o
  sleep 0.5
  xdotool key Down Right
  sleep 0.5
  xdotool key Down Return
fi
sleep 2

press_alt_f4
wait_for_viewer
