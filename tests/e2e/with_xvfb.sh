#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, so that tests running at the same time never
# share a display (nor the keyboard focus). Usage: with_xvfb.sh COMMAND [ARGS...]
# The server picks a free display number itself; the command starts once the server accepts
# connections, and the server is stopped by its process id however the script ends.
set -euo pipefail

fdfile=$(mktemp)
# -noreset: by default the server resets when its last client leaves (the readiness probe below,
# a search of xdotool), and a program connecting during the reset is refused.
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
xvfb=$!
# For tests that end the server under a running program.
export XVFB_PID=$xvfb
command=
runtime=
stop() {
  [[ -z "$command" ]] || kill "$command" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$fdfile"
  [[ -z "$runtime" ]] || rm -rf "$runtime"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server writes its display number and a line feed once it listens; read succeeds only on a
# whole line.
display=
for _ in $(seq 300); do
  read -r display <"$fdfile" && break
  display=
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[[ "$display" =~ ^[0-9]+$ ]] || { echo "with_xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "with_xvfb: $DISPLAY accepts no connection" >&2; exit 1; }

if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  runtime=$(mktemp -d)
  export XDG_RUNTIME_DIR="$runtime"
fi
# In the background so that a signal to this script is handled at once; stdin stays the caller's.
"$@" <&0 &
command=$!
status=0
wait "$command" || status=$?
command=
exit "$status"
