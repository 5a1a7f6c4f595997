#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running VeldView need.
# Only missing packages are installed; running it again does nothing.
# Usage: scripts/install-deps.sh [--run | --check]
#   (nothing)  everything: the viewer's build, the tests, benchmarks and fuzz targets, and the
#              glTF validator of the export tests
#   --run      only what building, installing and running the programs needs
#   --check    installs nothing: exit status 0 when every package of the full set is installed
set -euo pipefail

mode=all
case "${1:-}" in
  "") ;;
  --run) mode=run ;;
  --check) mode=check ;;
  -h | --help)
    sed -n '4,8s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
  *)
    echo "install-deps: unknown option '$1' (usage: install-deps.sh [--run | --check])" >&2
    exit 2
    ;;
esac

# What building, installing and running the three programs needs.
run_packages=(
  # compiler and build
  g++ cmake ninja-build pkg-config
  # window, menus and dialogs
  qt6-base-dev libqt6opengl6-dev libxkbcommon-dev
  # OpenGL 1.1 + GLU, EGL (window-less contexts), Mesa's software driver
  libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  # PNG pictures
  libpng-dev
  # glTF export: the JSON writer of the files, the simplification of their terrain mesh
  rapidjson-dev libmeshoptimizer-dev
  # JSON of the inspector
  nlohmann-json3-dev
  # the overlay font
  fonts-liberation2
  # the desktop install's caches (update-mime-database, update-desktop-database)
  shared-mime-info desktop-file-utils
)
# What the tests, benchmarks and fuzz targets need besides.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev python3
  # the locale definitions a test builds a comma-decimal locale from, into a temporary folder
  locales
  # fuzz targets: clang with its libFuzzer and sanitizer runtimes
  clang libclang-rt-dev
  # the glTF library the tests read the exported files back with
  libtinygltf-dev
  # the installed MIME type asked for a file's type (gio), the man pages rendered (man)
  libglib2.0-bin man-db
  # virtual display for GL and window tests (xdpyinfo to wait for it), synthetic input
  xvfb xauth x11-utils xdotool
  # the tests' probe of the pointer grab (Xlib)
  libx11-dev
  # the README's examples, which a test runs
  jq
)
packages=("${run_packages[@]}")
[[ $mode == run ]] || packages+=("${test_packages[@]}")
# Node.js and npm run the glTF validator of the export tests; a machine may have its own.
if [[ $mode != run ]] && ! command -v npm >/dev/null 2>&1; then packages+=(nodejs npm); fi

# The reference glTF validator, from the npm registry into the build folder (never globally):
# the version and its integrity hash are fixed by tests/export/validator/package-lock.json, which
# `npm ci` checks, and no install script of the package runs.
top=$(cd "$(dirname "$0")/.." && pwd)
validator_lock="$top/tests/export/validator"
validator_prefix="${VELDVIEW_NODE_PREFIX:-$top/build/node}"
install_validator() {
  if [[ -f "$validator_prefix/package-lock.json" && -d "$validator_prefix/node_modules/gltf-validator" ]] &&
    cmp -s "$validator_lock/package-lock.json" "$validator_prefix/package-lock.json"; then
    echo "install-deps: the glTF validator is installed in $validator_prefix."
    return
  fi
  echo "install-deps: installing the glTF validator into $validator_prefix"
  mkdir -p "$validator_prefix"
  cp "$validator_lock/package.json" "$validator_lock/package-lock.json" "$validator_prefix/"
  # Without it the viewer still builds and runs; the export tests then fail and say why.
  if ! npm ci --prefix "$validator_prefix" --ignore-scripts --no-audit --no-fund; then
    echo "install-deps: WARNING: could not install gltf-validator; the export tests will fail" >&2
  fi
}

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if [[ $mode == check ]]; then
  [[ ${#missing[@]} -eq 0 ]] || echo "install-deps: missing: ${missing[*]}"
  [[ ${#missing[@]} -eq 0 ]]
  exit
fi

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps: all ${#packages[@]} packages are installed."
  [[ $mode == run ]] || install_validator
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  run=()
elif command -v sudo >/dev/null 2>&1; then
  run=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  echo "install-deps: these packages are missing: ${missing[*]}" >&2
  echo "install-deps: run this script as root or as a user who may use sudo, or install them with" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! "${run[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  # A fresh machine may not have the package lists yet.
  "${run[@]}" apt-get update
  "${run[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
[[ $mode == run ]] || install_validator
