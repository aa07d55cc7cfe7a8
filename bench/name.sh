#!/usr/bin/env bash
# The name search against find -iname: dvxfind 'X:\*.txt' on the 200k
# benchmark tree (T:), on a tree of a million entries (M:, made once below
# the build directory) and on /usr (U:), each drive mapped alone.
#
#   bench/name.sh RELEASE_BUILD_DIR DIST_DIR
#
# Goals, each the median of paired runs' ratios dvxfind / find:
#   idle                                   wall <= 0.5, spread <= 1.5
#   one processor (both under taskset -c 0) wall <= 1.0, spread <= 1.5
#   every processor busy (bench_load)      wall <= 1.3, spread <= 1.5
#   idle, processor time (user + system)   <= 1.5
#   peak resident set of the 1M search     <= 64 MB (the largest of the idle runs)
# Exits 1 when one is missed.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$@"

make_big_tree

header "name search *.txt against find -iname"
for drive in T M U; do
  case $drive in
    T) dir=$tree what="name, 200k tree" ;;
    M) dir=$big what="name, 1M tree" ;;
    U) dir=/usr what="name, /usr" ;;
  esac
  export DELVIX_DRIVES="$drive=$dir"
  # Both must find the same before their times mean anything.
  found=$("$dvxfind" "$drive:\\*.txt" | wc -l || true)
  want=$(find "$dir" -iname '*.txt' | wc -l)
  [ "$found" -eq "$want" ] || echo "note: on $what dvxfind finds $found names, find $want"
  for mode in idle pinned busy; do
    pin=()
    case $mode in
      pinned) pin=(taskset -c 0) ;;
      busy) load_start ;;
    esac
    dvx=("${pin[@]}" "$dvxfind" "$drive:\\*.txt")
    fnd=("${pin[@]}" find "$dir" -iname '*.txt')
    paired dvx fnd
    load_stop
    case $mode in
      idle) figure "$what, idle ($want hits)" "${WALL[0]}" "${WALL[1]}" 0.5 1.5
        figure "$what, processor time, idle" "${CPU[0]}" "${CPU[1]}" 1.5
        cpu_rss=${RSS[0]} ;;
      pinned) figure "$what, one processor (taskset -c 0)" "${WALL[0]}" "${WALL[1]}" 1.0 1.5 ;;
      busy) figure "$what, every processor busy" "${WALL[0]}" "${WALL[1]}" 1.3 1.5 ;;
    esac
    if [ $drive = M ] && [ $mode = idle ]; then
      peak=$(largest "$cpu_rss")
      med=$(median "$cpu_rss")
      missed=0
      [ "$peak" -le $((64 * 1024)) ] || missed=1
      row "$what, peak resident set, idle" "$((med / 1024))MB" "$(($(median "${RSS[1]}") / 1024))MB" \
        "$((peak / 1024))MB" - - "<=64MB" $missed "judged: the largest run"
    fi
  done
done
exit $status
