# Shared by the benchmark scripts: their arguments, the benchmark tree
# (generated once below the build directory, mapped as drive T:) and timing.
#   source "$(dirname "$0")/common.sh" "$@"

if [ $# -ne 2 ]; then
  echo "usage: $0 RELEASE_BUILD_DIR DIST_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
dist=$(cd "$2" && pwd)
runs=${BENCH_RUNS:-5}
tree="$build/bench-tree"
gentree="$build/bench/bench_gentree"

if [ ! -f "$tree/.complete" ]; then
  [ -x "$gentree" ] || { echo "missing $gentree: build with -DDELVIX_BENCH=ON" >&2; exit 2; }
  rm -rf "$tree"
  "$gentree" "$tree" "${BENCH_FILES:-200000}"
  touch "$tree/.complete"
fi

export DELVIX_PREFIX="$build/bench-prefix"
export DELVIX_DRIVES="T=$tree"
export DELVIX_QUIET=1
export LD_LIBRARY_PATH="$dist${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# Nanoseconds one command takes, its output discarded (a search that finds
# nothing exits non-zero and still counts).
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $((end - start))
}

# Best time of each of several commands that take turns in every run, so
# that a drift of the machine's speed weighs on all of them alike. Each
# argument names a shell function that runs one command; the bests land in
# BEST[name].
declare -A BEST
take_turns() {
  local name t i
  for ((i = 0; i < runs; i++)); do
    for name in "$@"; do
      t=$(elapsed "$name")
      if [ -z "${BEST[$name]:-}" ] || [ "$t" -lt "${BEST[$name]}" ]; then BEST[$name]=$t; fi
    done
  done
}

seconds() { awk -v n="$1" 'BEGIN { printf "%8.3f", n / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# True when ratio $1 lies above the goal $2.
over() { awk -v r="$1" -v l="$2" 'BEGIN { exit !(r > l) }'; }
