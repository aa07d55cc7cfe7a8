#!/usr/bin/env bash
# The search dialog against the command-line tool: the same name search on
# the 200k benchmark tree, once pressed in the program running offscreen
# (Search until the last row is stored in the result list), once as dvxfind
# (a whole process, start-up included), idle and with every processor busy.
# dvxfind runs with --long: its lines then carry the date, time and size
# that every row of the result list shows, so both gather the same facts
# (a plain dvxfind lists its files by name alone).
#
#   bench/gui.sh RELEASE_BUILD_DIR DIST_DIR
#
# The pattern is chosen so that its hits fit into the largest result list
# (32 764 rows). The two take turns, bench_gui_search running dvxfind right
# before each of its searches. Goal: the median of the runs' ratios GUI /
# dvxfind <= 1.5, idle and busy. Exits 1 when one is missed. Every run
# first waits for the last run's rows to leave the list, which takes some
# seconds: BENCH_GUI_RUNS (default 9) keeps the number of runs down.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$@"
runs=${BENCH_GUI_RUNS:-9}
gui="$bin/bench_gui_search"
pattern=${BENCH_GUI_PATTERN:-'T:\file0*.txt'}
[ -x "$gui" ] || { echo "missing $gui: build with -DDELVIX_BENCH=ON" >&2; exit 2; }
rows=$("$dvxfind" "$pattern" | wc -l)

header "GUI search to the last row stored against dvxfind --long, $pattern ($rows rows)"
for mode in idle busy; do
  [ $mode = idle ] || load_start
  out=$(QT_QPA_PLATFORM=offscreen "$gui" "$pattern" "$rows" "$runs" "$dvxfind" --long "$pattern" 2>&1) ||
    { echo "$out"; echo "the GUI search did not run as measured" >&2; }
  load_stop
  shown=$(awk '$1 == "run" { n++ } END { print n + 0 }' <<<"$out")
  if [ "$shown" -eq 0 ]; then
    row "GUI / dvxfind, $mode" - - - - - "<=1.5x" 1 "no run completed"
    continue
  fi
  figure "GUI / dvxfind, $mode" "$(awk '$1 == "run" { printf "%s ", $2 }' <<<"$out")" \
    "$(awk '$1 == "run" { printf "%s ", $3 }' <<<"$out")" 1.5
done
exit $status
