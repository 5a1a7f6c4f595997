# Shared steps of the scripts that drive veldview with synthetic input (sourced, not run).

# start_viewer VELDVIEW ARGS...: starts the viewer in the background ($viewer) and waits for its
# main window ($main). The viewer is killed if the script ends early.
start_viewer() {
  "$@" &
  viewer=$!
  trap 'kill "$viewer" 2>/dev/null || true' EXIT
  main=$(timeout 30 xdotool search --sync --onlyvisible --name "Veldmoor Level Viewer" | head -n 1)
  [[ -n "$main" ]] || { echo "$(basename "$0"): no window" >&2; exit 1; }
  sleep 1
}

# press_alt_f4: the key chord that closes the main window.
press_alt_f4() {
  xdotool windowfocus "$main"
  sleep 0.3
  xdotool keydown alt keydown F4
  sleep 0.3
  xdotool keyup F4 keyup alt
}

# wait_for_viewer: waits up to 10 s for the viewer to end and returns its exit status.
wait_for_viewer() {
  for _ in $(seq 100); do
    kill -0 "$viewer" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$viewer" 2>/dev/null; then
    echo "$(basename "$0"): veldview did not end" >&2
    exit 1
  fi
  trap - EXIT
  wait "$viewer"
}
