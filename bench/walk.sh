#!/usr/bin/env bash
# The directory walk through the layer against find: bench_walk 'T:\'
# (DosFindFirst/DosFindNext at level 11, the program's walk without its
# search engine) against find TREE -printf '%TY %s %p\n', which prints the
# same facts, on the 200k benchmark tree.
#
#   bench/walk.sh RELEASE_BUILD_DIR DIST_DIR
#
# Goal: the median of the paired runs' ratios walk / find <= 1.2
# (BENCH_LIMIT). Exits 1 when it is missed.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$@"
walk=("$bin/bench_walk" 'T:\')
fnd=(find "$tree" -printf '%TY %s %p\n')

header "directory walk through the layer against find -printf, 200k tree"
paired walk fnd
figure "DosFindFirst walk / find -printf" "${WALL[0]}" "${WALL[1]}" "${BENCH_LIMIT:-1.2}"
exit $status
