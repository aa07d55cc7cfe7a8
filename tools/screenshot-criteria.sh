#!/usr/bin/env bash
# Pictures of the criteria: the date dialog and the size dialog of the
# classic layout and the search dialog with the criteria panel of the other
# layout. Builds the test configuration, runs the criteria's end-to-end test
# offscreen (it searches a fixture tree with each criterion and saves the
# windows) and copies the three pictures.
#
#   tools/screenshot-criteria.sh [OUTPUT_DIR]
#     default output: build/screenshots/
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots}
build=$root/build/test
pictures=(criteria_date.png criteria_size.png criteria_panel.png)

cd "$root"
make -s deps
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDELVIX_SANITIZE=ON -DDELVIX_BENCH=OFF \
  >/dev/null
cmake --build "$build" --target mainwin_criteria >/dev/null
for p in "${pictures[@]}"; do rm -f "$build/screenshots/$p"; done
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest -R 'mainwin_criteria\.CriteriaRunTest' --timeout 120 \
  --output-on-failure >/dev/null)
mkdir -p "$out"
for p in "${pictures[@]}"; do
  if [ "$(cd "$out" && pwd)" != "$(cd "$build/screenshots" && pwd)" ]; then
    cp "$build/screenshots/$p" "$out/$p"
  fi
  echo "$out/$p"
done
