#!/usr/bin/env bash
# Installs what is missing, builds the viewer and starts it from the current folder (where it
# writes debuglog.txt). Arguments go to veldview, for example a level's .swp file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target veldview

exec "$root/build/veldview" "$@"
