#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan + libFuzzer) and runs each one.
#
#   scripts/fuzz.sh --replay   The test command's step, the same result for the same commit: every
#                              input of the committed corpus (fuzz/corpus/TARGET/) once, then
#                              VV_FUZZ_RUNS runs (default 20000) of exploration from it and the
#                              writers' fresh seeds with a fixed seed.
#   scripts/fuzz.sh            Exploration: VV_FUZZ_SECONDS per target (default 30) from the
#                              committed corpus and the writers' fresh seeds, with a random seed.
#
# An input that makes a target fail is kept under build-fuzz/. Once the fault is fixed, copy the
# input into fuzz/corpus/TARGET/ with the fix, so that every later test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=explore
case "${1:-}" in
  --replay) mode=replay ;;
  "") ;;
  *)
    echo "usage: scripts/fuzz.sh [--replay]" >&2
    exit 2
    ;;
esac
seconds=${VV_FUZZ_SECONDS:-30}
runs=${VV_FUZZ_RUNS:-20000}

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVELDVIEW_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

targets_file="$build/fuzz-targets.txt"
[[ -s "$targets_file" ]] || { echo "fuzz: no fuzz targets"; exit 0; }

# New inputs found while exploring go here, never into the committed corpus.
scratch="$build/corpus"
rm -rf "$scratch"
mkdir -p "$scratch"
# The writers' seeds as they are now, in case the committed ones are older.
if [[ -x "$build/fuzz/fuzz-seeds" ]]; then
  "$build/fuzz/fuzz-seeds" "$scratch"
fi

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
limits=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10)

fail() {
  tail -n 60 "$log" >&2
  echo "fuzz: $target found a fault (input saved under $build/, log in $log)" >&2
  exit 1
}

while read -r target; do
  [[ -n "$target" ]] || continue
  program="$build/fuzz/$target"
  mkdir -p "$scratch/$target"
  folders=("$scratch/$target")
  log="$build/$target.log"
  inputs=()
  if [[ -d "fuzz/corpus/$target" ]]; then
    folders+=("fuzz/corpus/$target")
    mapfile -t inputs < <(find "fuzz/corpus/$target" -type f | LC_ALL=C sort)
  fi

  if [[ $mode == replay ]]; then
    if [[ ${#inputs[@]} -gt 0 ]]; then
      "$program" "${limits[@]}" -artifact_prefix="$build/$target-" "${inputs[@]}" >"$log" 2>&1 || fail
    fi
    "$program" -seed=1 -runs="$runs" "${limits[@]}" -print_final_stats=1 \
      -artifact_prefix="$build/$target-" "${folders[@]}" >>"$log" 2>&1 || fail
    # libFuzzer's coverage figures vary a little between runs even with a fixed seed; the log
    # keeps them.
    echo "fuzz: $target: ${#inputs[@]} corpus inputs replayed, $runs runs with seed 1"
  else
    echo "fuzz: $target for ${seconds}s"
    "$program" -max_total_time="$seconds" "${limits[@]}" -print_final_stats=1 \
      -artifact_prefix="$build/$target-" "${folders[@]}" >"$log" 2>&1 || fail
    grep -E '^stat::number_of_executed_units' "$log" || true
  fi
done <"$targets_file"
