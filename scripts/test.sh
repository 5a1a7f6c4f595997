#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit and end-to-end tests,
# the unit and inspector tests again built with ASan + UBSan, then each fuzz target on its
# committed corpus and a fixed number of runs. The same commit gives the same result.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
scripts/install-deps.sh
# With the tests also in a build folder that scripts/run.sh configured without them.
cmake -S . -B build -G Ninja -DVELDVIEW_TESTS=ON
cmake --build build

runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
# No test sees the caller's display: those that need one start their own X server.
unset DISPLAY WAYLAND_DISPLAY
ctest --test-dir build --output-on-failure --timeout 600 -j "$jobs"

# The tests on an X server (labels e2e and display) are not built here (cmake/VeldView.cmake): there
# Qt leaks inside fontconfig and D-Bus, and their input timing is not made for a sanitizer's slower
# program.
# Mesa unloads its driver when a GL context goes, after which the leak report at exit could not
# name the library of Mesa's own leaks; preloaded, the driver stays loaded. The sanitizer runtime
# then comes second, which its link order check is told to accept.
# The export tests' validator is the one install-deps.sh put under build/. -O1 and line tables
# only: the sanitizers' reports keep their file and line, and the build takes far less time.
cmake -S . -B build-asan -G Ninja -DVELDVIEW_SANITIZE=ON -DVELDVIEW_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DVELDVIEW_GLTF_VALIDATOR_PREFIX="$PWD/build/node" >/dev/null
cmake --build build-asan
LD_PRELOAD="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so" \
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:verify_asan_link_order=0 \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --timeout 600 -j "$jobs" -LE "e2e|display"

# The height rebuild measures objects on several threads: its tests again under ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DVELDVIEW_HEADLESS=ON -DVELDVIEW_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan --target terrain_test
tsan_test="$PWD/build-tsan/tests/terrain/terrain_test"
(cd "$runtime" && TSAN_OPTIONS=halt_on_error=1 "$tsan_test")

scripts/fuzz.sh --replay
echo "All tests passed."
