#!/usr/bin/env bash
# Starts veldview with the given arguments, waits for its window, ends the X server under it
# ($XVFB_PID, set by with_xvfb.sh) and prints how the viewer ended: "exit N" or "signal N".
# Usage: drive_lost_display.sh VELDVIEW ARGS...
set -euo pipefail
source "$(dirname "$0")/drive_common.sh"

start_viewer "$@"
kill "$XVFB_PID"
status=0
wait_for_viewer || status=$?
# A shell reports a signal as 128 + its number; the viewer's own codes stay below that.
echo
if ((status > 128 && status < 255)); then echo "signal $((status - 128))"; else echo "exit $status"; fi
