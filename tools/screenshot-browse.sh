#!/usr/bin/env bash
# A picture of the directory browser on a small fixture tree: builds the test
# configuration, runs the browser's dialog test offscreen (it opens a drive
# and a directory of the tree and saves the dialog) and copies the picture.
#
#   tools/screenshot-browse.sh [OUTPUT.png]
#     default output: build/screenshots/browse.png
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots/browse.png}
build=$root/build/test

cd "$root"
make -s deps
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDELVIX_SANITIZE=ON -DDELVIX_BENCH=OFF \
  >/dev/null
cmake --build "$build" --target browse_dialog >/dev/null
rm -f "$build/screenshots/browse.png"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest -R 'browse_dialog\.BrowseTest\.ExpandCollapseAndPick' \
  --timeout 120 --output-on-failure >/dev/null)
mkdir -p "$(dirname "$out")"
cp "$build/screenshots/browse.png" "$out"
echo "$out"
