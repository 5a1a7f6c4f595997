#!/usr/bin/env bash
# Makes the README's picture of editing (docs/editing.png, or the PNG file given): the viewer on the
# demo level with the outliner and the properties panel open and the monument selected, its row
# chosen and its fields shown. Builds what it needs in build/ and runs the real program on a
# virtual X server of its own, in a temporary folder.
# Usage: scripts/make-screenshot.sh [FILE.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/editing.png}")
build=$root/build

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target veldview veldview-demo-level grab_screen >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/veldview-demo-level" "$work/level" >/dev/null
mkdir -p "$work/home"
cd "$work"
# A --frames run: the same window whatever the user's settings, no question waiting for an answer.
# The click in the middle of the view picks the monument.
HOME="$work/home" XDG_CONFIG_HOME="$work/level/config" WINEPREFIX="$work/no-wine" \
  VELDVIEW_OUTLINER_TEXT=outliner.txt GRAB_SCREEN="$build/tests/e2e/grab_screen" \
  XVFB_SCREEN=1600x900x24 QT_STYLE_OVERRIDE=Fusion \
  "$root/tests/e2e/with_xvfb.sh" "$root/tests/e2e/drive_steps.sh" "$build/veldview" \
  --frames 100000000 --hide-help level/demo-130.swp -- \
  key:Escape key:alt+v key:o sleep:1 key:alt+v key:p sleep:1 \
  click-on:outliner.txt:view-middle sleep:3 grab-main:editing.png >/dev/null
cp editing.png "$out"
echo "make-screenshot: wrote $out ($(stat -c %s "$out") bytes)"
