#!/usr/bin/env bash
# Runs a command on a private virtual X server, so that tests running at the same time do not
# share a display (nor the keyboard focus). Usage: with_xvfb.sh COMMAND [ARGS...]
set -euo pipefail

fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$fdfile"' EXIT

for _ in $(seq 100); do
  [[ -s "$fdfile" ]] && break
  sleep 0.1
done
display=$(head -n 1 "$fdfile")
[[ -n "$display" ]] || { echo "with_xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
"$@"
