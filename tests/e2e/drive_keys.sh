#!/usr/bin/env bash
# Starts veldview, holds W for a second with synthetic key events (or, given "mouse", moves the
# mouse 50 pixels right and 25 down), then ends the program with Alt+F4 or, given "menu", with
# File > Exit, the File menu's last entry, through the keyboard. The program's standard output goes to our standard output.
# Usage: drive_keys.sh VELDVIEW LEVEL.swp [hold-w|mouse] [alt-f4|menu]
set -euo pipefail
veldview=$1
level=$2
action=${3:-hold-w}
ending=${4:-alt-f4}
source "$(dirname "$0")/drive_common.sh"

start_viewer "$veldview" --frames 100000000 "$level"
if [[ "$action" == mouse ]]; then
  # The second move starts from the middle, where the viewer put the pointer back after the first.
  xdotool mousemove_relative 50 0
  wait_until_handled
  wait_for_centred_pointer
  xdotool mousemove_relative -- 0 25
else
  xdotool keydown w
  sleep 1  # the time W is held
  xdotool keyup w
fi
wait_until_handled
if [[ "$ending" == menu ]]; then
  # Exit is the File menu's last item: Up from its first wraps to it.
  xdotool key alt+f
  wait_for_menu File
  xdotool key Up Return
else
  press_alt_f4
fi
wait_for_viewer
