#!/usr/bin/env bash
# A picture of the search dialog with the results of a real search: builds
# the test configuration, runs one of the dialog's end-to-end tests
# offscreen (each searches a small fixture tree and saves the window) and
# copies the picture.
#
#   tools/screenshot-search.sh [--by-size] [OUTPUT.png]
#     default: the results of two drives as they came,
#       build/screenshots/search_results.png
#     --by-size: the list sorted by size, with its column headings, over a
#       larger frame, build/screenshots/results_by_size.png
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
picture=search_results.png
target=mainwin_search
tests='mainwin_search\.SearchRunTest'
if [[ ${1:-} == --by-size ]]; then
  shift
  picture=results_by_size.png
  target=mainwin_results
  tests='mainwin_results\.ResultColumnsTest'
fi
out=${1:-$root/build/screenshots/$picture}
build=$root/build/test

cd "$root"
make -s deps
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDELVIX_SANITIZE=ON -DDELVIX_BENCH=OFF \
  >/dev/null
cmake --build "$build" --target "$target" >/dev/null
rm -f "$build/screenshots/$picture"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest -R "$tests" --timeout 120 \
  --output-on-failure >/dev/null)
mkdir -p "$(dirname "$out")"
cp "$build/screenshots/$picture" "$out"
echo "$out"
