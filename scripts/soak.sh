#!/usr/bin/env bash
# For developers: runs the whole test suite of build/ N times (default 5) with one job per core
# while one spinning process per core keeps the machine busy, and prints each failure. Tests that
# depend on the machine's speed fail here long before they fail on CI.
# Usage: scripts/soak.sh [N] [CTEST ARGS...]   (e.g. scripts/soak.sh 3 -L e2e)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
[[ $# -gt 0 ]] && shift
[[ "$runs" =~ ^[0-9]+$ && "$runs" -gt 0 ]] || { echo "usage: $0 [N] [CTEST ARGS...]" >&2; exit 2; }
jobs=$(nproc)
cmake -S . -B build -G Ninja >/dev/null
cmake --build build

work=$(mktemp -d)
chmod 700 "$work"
spinners=()
stop() {
  [[ ${#spinners[@]} -eq 0 ]] || kill "${spinners[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for _ in $(seq "$jobs"); do
  (while :; do :; done) &
  spinners+=($!)
done

export XDG_RUNTIME_DIR="$work"
unset DISPLAY WAYLAND_DISPLAY
failed_runs=0
for run in $(seq "$runs"); do
  log="$work/run-$run.log"
  start=$SECONDS
  if ctest --test-dir build --output-on-failure --timeout 600 -j "$jobs" "$@" >"$log" 2>&1; then
    echo "soak: run $run of $runs passed in $((SECONDS - start)) s"
    continue
  fi
  failed_runs=$((failed_runs + 1))
  echo "soak: run $run of $runs FAILED in $((SECONDS - start)) s:"
  # ctest's summary names each failed test after this line; the output of each comes above it.
  sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || tail -n 20 "$log"
  cp "$log" "build/soak-run-$run.log" && echo "soak: the whole output is in build/soak-run-$run.log"
done
echo "soak: $((runs - failed_runs)) of $runs runs passed"
[[ "$failed_runs" -eq 0 ]]
