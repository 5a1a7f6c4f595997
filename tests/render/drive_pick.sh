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

source "$(dirname "$0")/../e2e/drive_common.sh"

rm -f "$info"
VELDVIEW_INFO_TEXT="$info" start_viewer "$veldview" --frames 100000000 --screenshot "$screenshot" "$level"
xdotool key h Escape
wait_until_handled
click_view_middle
xdotool key v
wait_for_file "$info"
# A frame with the selection outlined, once the main window has the keys again.
xdotool windowfocus "$main"
wait_until "the keyboard focus in the main window" has_focus "$main"
wait_until_handled

press_alt_f4
wait_for_viewer
