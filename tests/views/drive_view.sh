#!/usr/bin/env bash
# Starts veldview on a level and runs the given steps with synthetic input, then ends the
# program with Alt+F4 (which saves the screenshot when --screenshot is among the options).
# Usage: drive_view.sh VELDVIEW LEVEL.swp [VELDVIEW OPTION...] -- STEP...
# Steps: key KEYS (xdotool key names), view N (View menu through the keyboard: its item N,
# counting from 0 and skipping separators), click-middle (the middle of the view), hold KEY
# SECONDS, focus-main, wait-file FILE (until it is not empty), copy FROM TO, sleep SECONDS,
# grab FILE.png (the whole screen, through the program named by $GRAB_SCREEN).
set -euo pipefail
veldview=$1
level=$2
shift 2
options=()
while [[ $# -gt 0 && "$1" != "--" ]]; do
  options+=("$1")
  shift
done
[[ $# -gt 0 ]] && shift
source "$(dirname "$0")/../e2e/drive_common.sh"

start_viewer "$veldview" --frames 100000000 "${options[@]}" "$level" >/dev/null
eval "$(xdotool getwindowgeometry --shell "$main")"
while [[ $# -gt 0 ]]; do
  step=$1
  shift
  case "$step" in
    key) xdotool key "$1"; shift ;;
    view)
      xdotool key alt+v
      sleep 0.5
      for _ in $(seq "$1"); do xdotool key Down; sleep 0.1; done
      xdotool key Return
      shift ;;
    click-middle)
      # The view is the bottom 800 x 600 of the window, under the menu bar.
      xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 300))
      sleep 0.3
      xdotool click 1 ;;
    hold) xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; shift 2 ;;
    focus-main) xdotool windowfocus "$main"; sleep 0.3 ;;
    wait-file)
      for _ in $(seq 100); do
        [[ -s "$1" ]] && break
        sleep 0.1
      done
      [[ -s "$1" ]] || { echo "drive_view: $1 stayed empty" >&2; exit 1; }
      shift ;;
    copy) cp "$1" "$2"; shift 2 ;;
    sleep) sleep "$1"; shift ;;
    grab) "$GRAB_SCREEN" "$1"; shift ;;
    *) echo "drive_view: unknown step '$step'" >&2; exit 1 ;;
  esac
  sleep 0.3
done
press_alt_f4
wait_for_viewer
