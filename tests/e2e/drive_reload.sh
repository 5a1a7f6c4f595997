#!/usr/bin/env bash
# Drives veldview through a reload or a recovery. The program's standard output goes to ours.
# Usage: drive_reload.sh changed VELDVIEW LEVEL.swp INSPECT OBJECT
#          A scripted run: F12, then the level's GRF is replaced by one without OBJECT (made by
#          INSPECT's edit, written by a rename over it); once the log says the viewer reloaded,
#          F12 again, then Alt+F4 (the last frame into last.png).
#        drive_reload.sh recovery VELDVIEW LEVEL.swp
#          A scripted run duplicates the monument in the middle of the view and is killed once
#          its recovery file is there. A second run, for a user, is answered Yes (Return) on the
#          question to restore; its title is printed, Ctrl+S saves, the title is printed again
#          and Alt+F4 ends it.
set -euo pipefail
mode=$1
veldview=$2
level=$3
source "$(dirname "$0")/drive_common.sh"

# wait_for GLOB SECONDS: waits for a file matching GLOB.
wait_for() {
  for _ in $(seq $(($2 * 10))); do
    compgen -G "$1" >/dev/null && return 0
    sleep 0.1
  done
  echo "$(basename "$0"): no file $1 after $2 s" >&2
  exit 1
}

# wait_for_log TEXT SECONDS: waits for debuglog.txt to hold TEXT.
wait_for_log() {
  for _ in $(seq $(($2 * 10))); do
    grep -qF "$1" debuglog.txt 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$(basename "$0"): the log shows no '$1' after $2 s" >&2
  exit 1
}

if [[ "$mode" == changed ]]; then
  inspect=$4
  object=$5
  start_viewer "$veldview" --frames 100000000 --hide-help --screenshot last.png "$level"
  xdotool key F12
  wait_for 'home/Pictures/veldview-*.png' 10
  "$inspect" edit "$level" -o edited.grf --object "$object" --delete >/dev/null
  grf=$(dirname "$level")/data/$(basename "$level" -130.swp).grf
  mv edited.grf "$grf"
  wait_for_log 'Level reloaded' 30
  # The status line says so for a few seconds.
  xdotool key F12
  for _ in $(seq 100); do
    [[ $(compgen -G 'home/Pictures/veldview-*.png' | wc -l) -ge 2 ]] && break
    sleep 0.1
  done
  wait_until_handled
  press_alt_f4
  wait_for_viewer
  exit
fi

start_viewer "$veldview" --frames 100000000 --hide-help "$level"
xdotool key Escape
wait_until_handled
click_view_middle
xdotool key ctrl+d
wait_for 'config/VeldView/recovery-*.info' 30
kill -9 "$viewer"
wait "$viewer" 2>/dev/null || true
trap - EXIT

forget_hook_files
"$veldview" --hide-help "$level" &
viewer=$!
trap 'kill "$viewer" 2>/dev/null || true' EXIT
box=$(find_window "Restore Unsaved Changes" 60) || { echo "$(basename "$0"): no question" >&2; exit 1; }
xdotool windowfocus "$box"
wait_for_focus "Restore Unsaved Changes"
xdotool key Return
main=$(find_window "Veldmoor Level Viewer" 30)
for _ in $(seq 100); do
  [[ "$(xdotool getwindowname "$main")" == *'*' ]] && break
  sleep 0.1
done
echo
xdotool getwindowname "$main"
xdotool windowfocus "$main"
wait_until "the keyboard focus in the main window" has_focus "$main"
wait_until_handled
xdotool key ctrl+s
for _ in $(seq 100); do
  [[ "$(xdotool getwindowname "$main")" != *'*' ]] && break
  sleep 0.1
done
# A second for the watch to see the save (it must reload nothing).
sleep 1
echo
xdotool getwindowname "$main"
press_alt_f4
wait_for_viewer
