#!/usr/bin/env bash
# A picture of the search dialog with the results of a real search: builds
# the test configuration, runs the dialog's end-to-end test offscreen (it
# searches a small fixture tree on two drives and saves the window) and
# copies the picture.
#
#   tools/screenshot-search.sh [OUTPUT.png]
#     default output: build/screenshots/search_results.png
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots/search_results.png}
build=$root/build/test

cd "$root"
make -s deps
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDELVIX_SANITIZE=ON -DDELVIX_BENCH=OFF \
  >/dev/null
cmake --build "$build" --target mainwin_search >/dev/null
rm -f "$build/screenshots/search_results.png"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest -R 'mainwin_search\.SearchRunTest' --timeout 120 \
  --output-on-failure >/dev/null)
mkdir -p "$(dirname "$out")"
cp "$build/screenshots/search_results.png" "$out"
echo "$out"
