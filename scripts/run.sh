#!/usr/bin/env bash
# Installs what is missing, builds the viewer and starts it from the current folder (where it
# writes debuglog.txt). Arguments go to veldview, for example a level's .swp file. Without a
# level, it writes the demo level and opens that.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null

has_level=false
for arg in "$@"; do
  [[ "$arg" == *.swp || "$arg" == *.SWP ]] && has_level=true
done
if $has_level || [[ " $* " == *" --help "* || " $* " == *" --version "* ]]; then
  cmake --build "$root/build" --target veldview
  exec "$root/build/veldview" "$@"
fi

cmake --build "$root/build" --target veldview veldview-demo-level
# The viewer takes the level's name from the text before the last '-' of each file's whole path
# and warns when they differ; keep the demo out of folders whose names hold a '-'.
demo="$root/build/demo"
cleanup=
if [[ "$demo" == *-* ]]; then
  cleanup=$(mktemp -d)
  demo="$cleanup/demo"
fi
"$root/build/veldview-demo-level" "$demo" >/dev/null
# The demo's settings file points the viewer at its data and installation folders.
status=0
XDG_CONFIG_HOME="$demo/config" "$root/build/veldview" "$@" "$demo/demo-130.swp" || status=$?
[[ -z "$cleanup" ]] || rm -rf "$cleanup"
exit "$status"
