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
# the GUI benchmark before each of its searches, so that a machine whose
# speed drifts weighs on both alike. Prints both bests and their ratio;
# exits 1 when the dialog takes more than 1.5 x dvxfind.
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"
dvxfind="$dist/dvxfind"
gui="$build/bench/bench_gui_search"
limit=${BENCH_GUI_LIMIT:-1.5}
pattern=${BENCH_GUI_PATTERN:-'T:\file0*.txt'}
[ -x "$dvxfind" ] || { echo "missing $dvxfind" >&2; exit 2; }
[ -x "$gui" ] || { echo "missing $gui: build with -DDELVIX_BENCH=ON" >&2; exit 2; }

rows=$("$dvxfind" "$pattern" | wc -l)
out=$(QT_QPA_PLATFORM=offscreen "$gui" "$pattern" "$rows" "$runs" "$dvxfind" "$pattern") || {
  echo "$out"
  echo "FAIL: the GUI search did not run as measured" >&2
  exit 1
}
t_gui=$(awk '/^best_ns/ { print $2 }' <<<"$out")
t_dvx=$(awk '/^command_best_ns/ { print $2 }' <<<"$out")
r=$(ratio "$t_gui" "$t_dvx")
printf 'dvxfind %s (%s hits): %s s\n' "$pattern" "$rows" "$(seconds "$t_dvx")"
printf 'GUI search, same:              %s s\n' "$(seconds "$t_gui")"
printf 'ratio GUI / dvxfind:          %s (goal %s)\n' "$r" "$limit"
if over "$r" "$limit"; then
  echo "MISSED: the GUI search costs more than $limit x dvxfind" >&2
  exit 1
fi
