#!/usr/bin/env bash
# Installs what building and running need (not the test tools) where it is missing, builds the
# viewer and veldview-inspect and starts the viewer from the current folder (where it writes
# debuglog.txt). Arguments go to veldview, for example a level's .swp file. Without a level, it
# writes the demo level and opens that.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" --run
# The test tools are not installed for this: without them the build leaves the tests out. A build
# folder that scripts/test.sh configured keeps its tests while they are installed.
tests=()
"$root/scripts/install-deps.sh" --check >/dev/null || tests=(-DVELDVIEW_TESTS=OFF)
cmake -S "$root" -B "$root/build" -G Ninja "${tests[@]}" >/dev/null

# A level, --help or --version on the command line: run the viewer as asked.
given=false
expect_value=false
for arg in "$@"; do
  if $expect_value; then
    expect_value=false
  elif [[ "$arg" == --frames || "$arg" == --screenshot || "$arg" == --camera ]]; then
    expect_value=true
  elif [[ "$arg" != -* || "$arg" == --help || "$arg" == -h || "$arg" == --version || "$arg" == -- ]]; then
    given=true
  fi
done
if $given; then
  cmake --build "$root/build" --target veldview veldview-inspect
  exec "$root/build/veldview" "$@"
fi

cmake --build "$root/build" --target veldview veldview-inspect veldview-demo-level
demo="$root/build/demo"
"$root/build/veldview-demo-level" "$demo" >/dev/null
# Its GRF and PID lie in data/ beside the SWP file, where the viewer finds them.
exec "$root/build/veldview" "$@" "$demo/demo-130.swp"
