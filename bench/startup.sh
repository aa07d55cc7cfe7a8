#!/usr/bin/env bash
# Start-up on a table of five drives against a table of one: the whole run
# of dvxfind 'S:\*.txt' on a tiny drive S: (process start to exit, the
# search itself a handful of entries), once with S: mapped alone and once
# beside the 200k tree, the 1M tree, /usr and /etc.
#
#   bench/startup.sh RELEASE_BUILD_DIR DIST_DIR
#
# Goal: five drives no slower than one, the median of the paired runs'
# ratios <= 1.0 within the spread of the one-drive runs (their upper quartile
# over their median). Exits 1 when it is missed.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$@"
make_big_tree

tiny="$build/bench-tiny"
mkdir -p "$tiny/sub"
touch "$tiny/a.txt" "$tiny/b.txt" "$tiny/c.dat" "$tiny/sub/d.txt"
one=(env "DELVIX_DRIVES=S=$tiny" "$dvxfind" 'S:\*.txt')
five=(env "DELVIX_DRIVES=S=$tiny;T=$tree;M=$big;U=/usr;E=/etc" "$dvxfind" 'S:\*.txt')

# A whole run takes some 10 ms, within which the machine's own noise is as
# large as a difference worth seeing: four times the usual number of runs
# (cheap here) keep the median from following it.
runs=$((runs * 4))
header "start-up: a tiny search with 5 drives mapped against 1"
paired five one
goal=$(awk -v q="$(quartile3 "${WALL[1]}")" -v m="$(median "${WALL[1]}")" \
  'BEGIN { printf "%.3f", ((m > 0 && q > m) ? q / m : 1) }')
figure "start-up, whole run, 5 drives / 1 drive" "${WALL[0]}" "${WALL[1]}" "$goal"
exit $status
