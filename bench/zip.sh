#!/usr/bin/env bash
# Archive search against a shell loop over the same archives.
#
#   bench/zip.sh RELEASE_BUILD_DIR DIST_DIR
#
# 300 archives of 5 members each (made once with Info-ZIP below the build
# directory, mapped as drive Z:). Paired runs: each run times dvxfind and
# the loop right after each other, in alternating order, and the ratio of
# the pair is kept; the median ratio is the result, with the lowest and
# highest as the spread:
#   dvxfind --only-zip 'Z:\*'           vs for a: unzip -Z1 a                (goal <= 1.5)
#   dvxfind --only-zip -t WORD 'Z:\*'   vs for a: unzip -p a | grep -q WORD  (goal <= 1.5)
# Prints the median times and ratios; exits 1 when a goal is missed.
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"
dvxfind="$dist/dvxfind"
[ -x "$dvxfind" ] || { echo "missing $dvxfind" >&2; exit 2; }
zips="$build/bench-zips"
runs=${BENCH_ZIP_RUNS:-7}
goal=1.5

if [ ! -f "$zips/.complete" ]; then
  rm -rf "$zips"
  mkdir -p "$zips/src"
  for ((a = 0; a < 300; a++)); do
    for ((m = 0; m < 5; m++)); do
      # Some kilobytes of text per member; every seventh member holds the word.
      {
        for ((l = 0; l < 40; l++)); do echo "archive $a member $m line $l of plain words and numbers"; done
        if (((a * 5 + m) % 7 == 0)); then echo "here is the ZIPNEEDLE"; fi
      } >"$zips/src/member$m.txt"
    done
    (cd "$zips/src" && zip -q "../a$a.zip" member0.txt member1.txt member2.txt member3.txt member4.txt)
  done
  rm -rf "$zips/src"
  touch "$zips/.complete"
fi
export DELVIX_DRIVES="$DELVIX_DRIVES;Z=$zips"

dvx_names() { "$dvxfind" --only-zip 'Z:\*'; }
loop_names() { for a in "$zips"/*.zip; do unzip -Z1 "$a"; done; }
dvx_text() { "$dvxfind" --only-zip -t ZIPNEEDLE 'Z:\*'; }
loop_text() { for a in "$zips"/*.zip; do unzip -p "$a" | grep -q ZIPNEEDLE || true; done; }

# The two sides must agree on what there is before their times mean anything.
names=$("$dvxfind" --only-zip 'Z:\*' | wc -l)
hits=$("$dvxfind" --only-zip -t ZIPNEEDLE 'Z:\*' | wc -l || true)
[ "$names" -eq 1500 ] || { echo "dvxfind listed $names members, not 1500" >&2; exit 1; }
[ "$hits" -eq 215 ] || { echo "dvxfind found ZIPNEEDLE in $hits members, not 215" >&2; exit 1; }

# paired NAME_A NAME_B: median time of each and median, lowest and highest
# ratio A / B over the runs, in PAIRED (a b ratio low high).
paired() {
  local i ta tb ratios=() times_a=() times_b=()
  "$1" >/dev/null 2>&1 || true  # warm the caches for both
  "$2" >/dev/null 2>&1 || true
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      ta=$(elapsed "$1")
      tb=$(elapsed "$2")
    else
      tb=$(elapsed "$2")
      ta=$(elapsed "$1")
    fi
    times_a+=("$ta")
    times_b+=("$tb")
    ratios+=("$(ratio "$ta" "$tb")")
  done
  local med_a med_b sorted
  med_a=$(printf '%s\n' "${times_a[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  med_b=$(printf '%s\n' "${times_b[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
  PAIRED=("$med_a" "$med_b"
    "$(echo "$sorted" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
    "$(echo "$sorted" | head -1)" "$(echo "$sorted" | tail -1)")
}

# report WHAT LABEL_A LABEL_B: prints the last paired comparison and notes a
# missed goal in status.
status=0
report() {
  printf '%-34s%s s\n' "$2:" "$(seconds "${PAIRED[0]}")"
  printf '%-34s%s s\n' "$3:" "$(seconds "${PAIRED[1]}")"
  printf '%-34s%s (spread %s..%s, goal %s)\n' "ratio $1 / loop:" "${PAIRED[2]}" "${PAIRED[3]}" \
    "${PAIRED[4]}" "$goal"
  if over "${PAIRED[2]}" "$goal"; then echo "MISSED: $1 search costs more than $goal x the loop" >&2; status=1; fi
}

paired dvx_names loop_names
report "archive names" "dvxfind --only-zip Z:\\*" "loop of unzip -Z1"
paired dvx_text loop_text
report "archive text" "dvxfind --only-zip -t ZIPNEEDLE" "loop of unzip -p | grep -q"
exit $status
