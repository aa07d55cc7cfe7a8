#!/usr/bin/env bash
# Every benchmark, each judged by paired alternating runs (see
# bench/common.sh), then all figures once more as a summary:
#   walk.sh      the layer's directory walk against find -printf
#   name.sh      the name search against find -iname on three trees, idle,
#                on one processor and busy; processor time; peak memory
#   syscalls.sh  system calls per listed entry of dvxfind, find and fd
#   text.sh      the text search against grep -rl and rg -l
#   startup.sh   start-up on five drives against one
#   gui.sh       the search dialog against dvxfind, idle and busy
#   zip.sh       archive search against a loop of unzip
#   bench_listbox  32 765 rows into the list box, then scrolling
#
#   bench/run.sh RELEASE_BUILD_DIR DIST_DIR
#
# Every benchmark runs even when an earlier one misses its goal; the exit
# status is 1 when any missed. BENCH_PAIRED_RUNS (default 15) sets the
# number of runs of every comparison.
set -uo pipefail
here=$(dirname "$0")
[ $# -eq 2 ] || { echo "usage: $0 RELEASE_BUILD_DIR DIST_DIR" >&2; exit 2; }
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
export BENCH_SUMMARY=$summary

machine() { echo "$1: $(uptime | sed 's/^ *//'); $(nproc) processors"; }
machine "start"
start=$SECONDS
status=0
for script in walk name syscalls text startup gui zip; do
  "$here/$script.sh" "$1" "$2" || status=1
done
echo
QT_QPA_PLATFORM=offscreen "$1/bench/bench_listbox" ||
  { status=1; echo "list box insertions or scrolling: MISS (see above)" >>"$summary"; }

printf '\n== summary (measured and reference: medians; slowest of the measured runs; ratio: median\n'
printf "   of the runs' ratios; spread: slowest / median; goal: ratio[/spread])\n"
cat "$summary"
machine "end"
echo "bench took $((SECONDS - start)) s; $([ $status = 0 ] && echo "every goal met" || echo "goals missed")"
exit $status
