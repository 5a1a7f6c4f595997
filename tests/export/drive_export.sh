#!/usr/bin/env bash
# Starts veldview on a level and exports through the File menu's shortcuts: Ctrl+E (the level)
# into LEVEL_OUT, then, after a click on the middle of the view in selection mode, Ctrl+Shift+E
# (the selected object) into OBJECT_OUT. Each time it types the path into the save dialog,
# waits for the file and for the box that follows, and closes the box. Ends with Alt+F4.
# Usage: drive_export.sh VELDVIEW LEVEL.swp LEVEL_OUT.glb OBJECT_OUT.glb
set -euo pipefail
veldview=$1
level=$2
level_out=$3
object_out=$4

source "$(dirname "$0")/../e2e/drive_common.sh"

# export_through KEYS TITLE PATH: the shortcut, the dialog, the file, the box.
export_through() {
  local keys=$1 title=$2 path=$3 dialog box
  xdotool key "$keys"
  dialog=$(find_window "^$title\$" 30) || { echo "drive_export: no dialog '$title'" >&2; exit 1; }
  wait_for_focus "^$title\$"
  xdotool key ctrl+a
  xdotool type --delay 5 "$path"
  xdotool key Return
  wait_for_file "$path"
  [[ -s "$path" ]] || { echo "drive_export: '$path' was not written" >&2; exit 1; }
  # The box that says where the file went has the dialog's title.
  for _ in $(seq 300); do
    box=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -vx "$dialog" | head -n 1 || true)
    [[ -n "$box" ]] && break
    sleep 0.1
  done
  [[ -n "$box" ]] || { echo "drive_export: no box after '$title'" >&2; exit 1; }
  echo "box: $title"
  xdotool windowfocus "$box"
  wait_until "the focus in the box" has_focus "$box"
  xdotool key Return
  wait_until_gone "^$title\$"
}

start_viewer "$veldview" "$level"
xdotool key h
export_through ctrl+e "Export Level" "$level_out"

xdotool windowfocus "$main"
wait_for_focus "^Veldmoor"
xdotool key Escape
wait_until_handled
click_view_middle
export_through ctrl+shift+e "Export Selected Object" "$object_out"

press_alt_f4
wait_for_viewer
