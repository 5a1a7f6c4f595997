#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan + libFuzzer) and runs each one briefly
# from its seed corpus. VV_FUZZ_SECONDS sets the time per target (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${VV_FUZZ_SECONDS:-30}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVELDVIEW_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

targets_file="$build/fuzz-targets.txt"
[[ -s "$targets_file" ]] || { echo "fuzz: no fuzz targets"; exit 0; }

corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
# The seed writer fills one folder per target with files made by the project's writers.
if [[ -x "$build/fuzz/fuzz-seeds" ]]; then
  "$build/fuzz/fuzz-seeds" "$corpus"
fi

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
while read -r target; do
  [[ -n "$target" ]] || continue
  mkdir -p "$corpus/$target"
  echo "fuzz: $target for ${seconds}s"
  log="$build/$target.log"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$build/$target-" "$corpus/$target" \
    >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz: $target found a fault (input saved under $build/)" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$log" || true
done <"$targets_file"
