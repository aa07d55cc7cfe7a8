#!/usr/bin/env bash
# The search dialog against the command-line tool: the same name search on
# the benchmark tree, once pressed in the program running offscreen (Search
# to completion, every hit in the result list), once as dvxfind.
#
#   bench/gui.sh RELEASE_BUILD_DIR DIST_DIR
#
# The pattern is chosen so that its hits fit into the largest result list
# (32 764 rows). dvxfind is timed as a whole process, start-up included; the
# program from the press of the button. The two take turns, dvxfind run by
# the GUI benchmark right before each of its searches, so that a machine
# whose speed drifts weighs on both alike. The goal is judged by the median
# of the runs' ratios (GUI over the dvxfind run just before it); both bests
# and their ratio are printed too. Exits 1 when the dialog takes more than
# 1.5 x dvxfind. BENCH_GUI_RUNS (default 9) sets the number of runs.
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"
dvxfind="$dist/dvxfind"
gui="$build/bench/bench_gui_search"
limit=${BENCH_GUI_LIMIT:-1.5}
pattern=${BENCH_GUI_PATTERN:-'T:\file0*.txt'}
[ -x "$dvxfind" ] || { echo "missing $dvxfind" >&2; exit 2; }
[ -x "$gui" ] || { echo "missing $gui: build with -DDELVIX_BENCH=ON" >&2; exit 2; }

guiRuns=${BENCH_GUI_RUNS:-9}

rows=$("$dvxfind" "$pattern" | wc -l)
out=$(QT_QPA_PLATFORM=offscreen "$gui" "$pattern" "$rows" "$guiRuns" "$dvxfind" "$pattern") || {
  echo "$out"
  echo "FAIL: the GUI search did not run as measured" >&2
  exit 1
}
t_gui=$(awk '/^best_ns/ { print $2 }' <<<"$out")
t_dvx=$(awk '/^command_best_ns/ { print $2 }' <<<"$out")
r=$(awk '/^median_ratio/ { print $2 }' <<<"$out")
printf 'dvxfind %s (%s hits), best: %s s\n' "$pattern" "$rows" "$(seconds "$t_dvx")"
printf 'GUI search, same, best:        %s s (ratio of bests %s)\n' "$(seconds "$t_gui")" \
  "$(ratio "$t_gui" "$t_dvx")"
printf 'ratio GUI / dvxfind:          %s (median of %s paired runs, goal %s)\n' "$r" "$guiRuns" \
  "$limit"
if over "$r" "$limit"; then
  echo "MISSED: the GUI search costs more than $limit x dvxfind" >&2
  exit 1
fi
