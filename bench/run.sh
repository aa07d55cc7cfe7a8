#!/usr/bin/env bash
# The benchmarks: the directory walk through the layer against find, the
# search engine against find, grep and rg (bench/search.sh), the name search
# in paired runs idle, pinned and under load (bench/search_paired.sh), archive search
# against a loop of unzip (bench/zip.sh), the search dialog against dvxfind
# (bench/gui.sh), and the list box.
#
#   bench/run.sh RELEASE_BUILD_DIR DIST_DIR
#
# Generates the benchmark tree once (below the build directory), then runs
# find -printf '%TY %s %p\n' and bench_walk (DosFindFirst/DosFindNext at
# level 11) side by side several times, takes the best time of each, prints
# both and their ratio, and fails when the walk costs more than 1.2 x find.
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"
limit=${BENCH_LIMIT:-1.2}
walk="$build/bench/bench_walk"
[ -x "$walk" ] || { echo "missing $walk: build with -DDELVIX_BENCH=ON" >&2; exit 2; }

# Warm the caches once, so that neither side pays for reading the disk.
find "$tree" -printf '%TY %s %p\n' >/dev/null
"$walk" 'T:\' >/dev/null 2>&1

best_find=
best_walk=
for ((i = 0; i < runs; i++)); do
  f=$(elapsed find "$tree" -printf '%TY %s %p\n')
  w=$(elapsed "$walk" 'T:\')
  [ -z "$best_find" ] || [ "$f" -lt "$best_find" ] && best_find=$f
  [ -z "$best_walk" ] || [ "$w" -lt "$best_walk" ] && best_walk=$w
done

ratio=$(awk -v w="$best_walk" -v f="$best_find" 'BEGIN { printf "%.3f", w / f }')
printf 'find -printf:        %8.3f s\n' "$(awk -v n="$best_find" 'BEGIN { print n / 1e9 }')"
printf 'DosFindFirst walk:   %8.3f s\n' "$(awk -v n="$best_walk" 'BEGIN { print n / 1e9 }')"
printf 'ratio walk / find:   %8s (limit %s)\n' "$ratio" "$limit"
# Every benchmark runs; the exit status says whether any missed its goal.
status=0
if awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r > l) }'; then
  echo "FAIL: the walk costs more than $limit x find" >&2
  status=1
fi

# The search engine against find, grep and rg on the same tree.
"$(dirname "$0")/search.sh" "$build" "$dist" || status=1

# The name search against find -iname: paired medians idle, on one
# processor and on a busy machine, processor time and system calls.
"$(dirname "$0")/search_paired.sh" "$build" "$dist" || status=1

# Archive search against a shell loop of unzip over the same archives.
"$(dirname "$0")/zip.sh" "$build" "$dist" || status=1

# The search dialog against dvxfind on the same search.
"$(dirname "$0")/gui.sh" "$build" "$dist" || status=1

# List box: 32 765 rows into four sorted key lists and an owner-drawn list,
# then scrolling offscreen (fails over BENCH_LISTBOX_LIMIT seconds, default 1).
QT_QPA_PLATFORM=offscreen "$build/bench/bench_listbox" || status=1
exit $status
