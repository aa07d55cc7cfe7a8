# Shared by the benchmark scripts: their arguments, the benchmark trees
# (generated once below the build directory), background load, and the
# paired measurement that judges every figure.
#   source "$(dirname "$0")/common.sh" "$@"
#
# Every figure comes from paired, alternating runs: each run times the
# measured command and its references right after each other, in turned
# order every other run, so that a drift of the machine's speed weighs on all
# alike. A figure is the median of the runs' ratios; its spread is the
# slowest run of the measured command over that command's median.
# BENCH_PAIRED_RUNS (default 15) sets the number of runs.

if [ $# -ne 2 ]; then
  echo "usage: $0 RELEASE_BUILD_DIR DIST_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
dist=$(cd "$2" && pwd)
runs=${BENCH_PAIRED_RUNS:-15}
bin="$build/bench"
dvxfind="$dist/dvxfind"
tree="$build/bench-tree"
for tool in "$dvxfind" "$bin/bench_gentree" "$bin/bench_measure" "$bin/bench_load"; do
  [ -x "$tool" ] || { echo "missing $tool: build with -DDELVIX_BENCH=ON" >&2; exit 2; }
done

# make_tree DIR FILES LEVELS MAXSIZE: the tree bench_gentree makes of these
# arguments, made once; a tree whose making was cut off is made anew.
make_tree() {
  if [ ! -f "$1/.complete" ]; then
    local start=$SECONDS
    rm -rf "$1"
    "$bin/bench_gentree" "$@"
    echo "(made in $((SECONDS - start)) s)"
    touch "$1/.complete"
  fi
}
make_tree "$tree" "${BENCH_FILES:-200000}" 3 1500
# The million-entry tree (11 111 directories and 988 889 empty files, with
# its root a million entries), made by the first script that needs it.
big="$build/bench-tree-1m"
make_big_tree() { make_tree "$big" 988889 4 0; }

export DELVIX_PREFIX="$build/bench-prefix"
export DELVIX_DRIVES="T=$tree"
export DELVIX_QUIET=1
export LD_LIBRARY_PATH="$dist${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# Background load on every processor, bounded in time by bench_load itself
# and ended on the way out of the script whatever happens.
load_pid=
load_start() {
  "$bin/bench_load" "$(nproc)" "${BENCH_LOAD_SECONDS:-900}" &
  load_pid=$!
  sleep 0.2  # let the spinners reach every processor
}
load_stop() {
  if [ -n "$load_pid" ]; then
    kill "$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
    load_pid=
  fi
}
trap load_stop EXIT
trap 'load_stop; exit 130' INT TERM

# paired ARRAY...: runs the commands the named arrays hold in alternating
# order, $runs times, after one warm-up run each. Fills WALL[k], CPU[k] and
# RSS[k] (nanoseconds, nanoseconds, kilobytes; one value a run, separated by
# spaces) for the k-th command.
declare -A WALL CPU RSS
paired() {
  local i k n=$# w c r code order
  local -a _names=("$@")
  WALL=() CPU=() RSS=()
  for ((k = 0; k < n; k++)); do
    local -n _warm=${_names[k]}
    "$bin/bench_measure" "${_warm[@]}" >/dev/null
    unset -n _warm
  done
  for ((i = 0; i < runs; i++)); do
    order=$(seq 0 $((n - 1)))
    ((i % 2 == 0)) || order=$(seq $((n - 1)) -1 0)
    for k in $order; do
      local -n _cmd=${_names[k]}
      read -r w c r code < <("$bin/bench_measure" "${_cmd[@]}")
      unset -n _cmd
      WALL[$k]+="$w " CPU[$k]+="$c " RSS[$k]+="$r "
    done
  done
}

# The statistics of a list of numbers separated by spaces.
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 }
  END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The upper quartile: the value three quarters of the list do not exceed.
quartile3() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 }
  END { i = int((3 * NR + 3) / 4); if (i > NR) i = NR; print v[i] }'; }
largest() { tr ' ' '\n' <<<"$1" | grep . | sort -g | tail -1; }
# ratios A B: the ratios of the pairs, a[i] / b[i].
ratios() { awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, x, " "); split(b, y, " ")
  for (i = 1; i <= n; i++) printf "%s%.4f", (i > 1 ? " " : ""), x[i] / (y[i] > 0 ? y[i] : 1) }'; }
# True when $1 lies above $2.
over() { awk -v r="$1" -v l="$2" 'BEGIN { exit !(r > l) }'; }
seconds() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }

# Every figure is printed as one row and kept for the summary that
# bench/run.sh prints at its end; status says whether one was missed.
status=0
summary=${BENCH_SUMMARY:-/dev/null}
columns() {
  printf '%-50s %9s %9s %9s %7s %7s  %-8s %s\n' figure measured reference slowest ratio spread \
    goal verdict
}
header() {
  printf '\n== %s (%s paired runs; load %s on %s processors)\n' "$1" "$runs" \
    "$(cut -d' ' -f1 /proc/loadavg)" "$(nproc)"
  columns
}
# row LABEL MEASURED REFERENCE SLOWEST RATIO SPREAD GOAL MISSED(0/1) [NOTE]
row() {
  local verdict=PASS line
  if [ "$8" = 1 ]; then verdict=MISS; status=1; fi
  line=$(printf '%-50s %9s %9s %9s %7s %7s  %-8s %s%s' "$1" "$2" "$3" "$4" "$5" "$6" "$7" \
    "$verdict" "${9:+ ($9)}")
  echo "$line"
  [ -s "$summary" ] || columns >>"$summary"
  echo "$line" >>"$summary"
}

# figure LABEL MEASURED REFERENCE GOAL [SPREAD_GOAL]: MEASURED and
# REFERENCE are the wall (or processor) times of the paired runs in
# nanoseconds. Judges the median of the runs' ratios against GOAL and, when
# given, the spread against SPREAD_GOAL.
figure() {
  local med ref big ratio spread missed=0 note=
  med=$(median "$2")
  ref=$(median "$3")
  big=$(largest "$2")
  ratio=$(printf '%.3f' "$(median "$(ratios "$2" "$3")")")
  spread=$(awk -v b="$big" -v m="$med" 'BEGIN { printf "%.2f", b / (m > 0 ? m : 1) }')
  if over "$ratio" "$4"; then missed=1; note="ratio"; fi
  if [ -n "${5:-}" ] && over "$spread" "$5"; then missed=1; note="${note:+$note, }spread"; fi
  row "$1" "$(seconds "$med")s" "$(seconds "$ref")s" "$(seconds "$big")s" "${ratio}x" \
    "${spread}x" "<=$4x${5:+/$5}" $missed "$note"
}
