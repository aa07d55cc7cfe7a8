#!/usr/bin/env bash
# The name search against find -iname in paired, alternating runs, judged by
# medians with their spread: idle, pinned to one processor, and with every
# processor kept busy by background load this script starts and stops. Also
# the processor time (user + system) both take, and the system calls per
# listed entry.
#
#   bench/search_paired.sh RELEASE_BUILD_DIR DIST_DIR
#
# Goals (each printed with its figure; exits 1 when one is missed):
#   wall time, idle:           median of dvxfind/find ratios <= 0.5
#   wall time, one processor:  median ratio <= 1.0   (taskset -c 0)
#   wall time, busy machine:   median ratio <= 1.3
#   processor time, idle:      median ratio <= 1.5
#   spread:                    slowest of the dvxfind runs <= 1.5 x their median
# BENCH_PAIRED_RUNS (default 15) sets the number of runs of each pair.
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"
dvxfind="$dist/dvxfind"
[ -x "$dvxfind" ] || { echo "missing $dvxfind" >&2; exit 2; }
pairs=${BENCH_PAIRED_RUNS:-15}

# Wall and processor nanoseconds of one command, output discarded:
# "WALL CPU". The processor time is that of the subshell's children.
measure() {
  local start end
  start=$(date +%s%N)
  local cpu
  cpu=$( ("$@" >/dev/null 2>&1 || true; times) | awk 'NR == 2 {
      n = 0
      for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); n += p[1] * 60 + p[2] }
      printf "%.0f", n * 1e9 }')
  end=$(date +%s%N)
  echo "$((end - start)) $cpu"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
largest() { sort -g | tail -1; }

# Runs both in turns under the prefix ($1, may be empty); fills the arrays
# WALL_RATIOS, CPU_RATIOS, DVX_WALLS and FIND_WALLS.
declare -a WALL_RATIOS CPU_RATIOS DVX_WALLS FIND_WALLS
paired() {
  local prefix=$1 i dw dc fw fc
  WALL_RATIOS=() CPU_RATIOS=() DVX_WALLS=() FIND_WALLS=()
  for ((i = 0; i < pairs; i++)); do
    read -r dw dc < <(measure $prefix "$dvxfind" 'T:\*.txt')
    read -r fw fc < <(measure $prefix find "$tree" -iname '*.txt')
    WALL_RATIOS+=("$(ratio "$dw" "$fw")")
    CPU_RATIOS+=("$(ratio "$dc" "$((fc > 0 ? fc : 1))")")
    DVX_WALLS+=("$dw")
    FIND_WALLS+=("$fw")
  done
}

status=0
# check NAME VALUE GOAL
check() {
  local verdict=ok
  if over "$2" "$3"; then verdict=MISSED; status=1; fi
  printf '%-44s %7s (goal <= %s) %s\n' "$1" "$2" "$3" "$verdict"
}

spread() {
  local med big
  med=$(printf '%s\n' "${DVX_WALLS[@]}" | median)
  big=$(printf '%s\n' "${DVX_WALLS[@]}" | largest)
  printf '%s %s %s' "$(seconds "$med")" "$(seconds "$big")" "$(ratio "$big" "$med")"
}

# Warm the caches once, so that nobody pays for reading the disk.
find "$tree" >/dev/null
"$dvxfind" 'T:\*.txt' >/dev/null 2>&1 || true

echo "name search T:\\*.txt against find -iname, $pairs paired runs each"
for mode in idle pinned busy; do
  load=()
  prefix=
  case $mode in
    pinned) prefix="taskset -c 0" ;;
    busy)
      # One bounded busy loop per processor, ended below (or by timeout).
      for ((c = 0; c < $(nproc); c++)); do
        timeout 120 sh -c 'while :; do :; done' &
        load+=($!)
      done
      ;;
  esac
  paired "$prefix"
  [ ${#load[@]} -gt 0 ] && kill "${load[@]}" 2>/dev/null && wait "${load[@]}" 2>/dev/null || true
  read -r med big spr <<<"$(spread)"
  fmed=$(printf '%s\n' "${FIND_WALLS[@]}" | median)
  printf '%s: dvxfind median %s s, slowest %s s; find median %s s\n' "$mode" "$med" "$big" \
    "$(seconds "$fmed")"
  wr=$(printf '%s\n' "${WALL_RATIOS[@]}" | median)
  case $mode in
    idle)
      check "wall dvxfind / find -iname, idle" "$wr" 0.5
      check "processor time dvxfind / find, idle" "$(printf '%s\n' "${CPU_RATIOS[@]}" | median)" 1.5
      ;;
    pinned) check "wall dvxfind / find -iname, one processor" "$wr" 1.0 ;;
    busy) check "wall dvxfind / find -iname, busy machine" "$wr" 1.3 ;;
  esac
  check "spread slowest / median dvxfind, $mode" "$spr" 1.5
done

# System calls per listed entry (reported only).
if command -v strace >/dev/null; then
  entries=$(find "$tree" | wc -l)
  counts=$(mktemp)
  for who in dvxfind find; do
    if [ $who = dvxfind ]; then cmd=("$dvxfind" 'T:\*.txt'); else cmd=(find "$tree" -iname '*.txt'); fi
    strace -f -c -o "$counts" "${cmd[@]}" >/dev/null 2>&1 || true
    calls=$(awk '$NF == "total" { print $4 }' "$counts")
    [ -n "$calls" ] && printf 'system calls per entry, %-8s %s (reported)\n' "$who:" \
      "$(awk -v c="$calls" -v e="$entries" 'BEGIN { printf "%.2f", c / e }')"
  done
  rm -f "$counts"
fi
exit $status
