#!/usr/bin/env bash
# Text search against grep -rl and rg -l on the 200k benchmark tree (T:):
# a word that every 97th file holds, once with regard to case and once
# without.
#
#   bench/text.sh RELEASE_BUILD_DIR DIST_DIR
#
# Goals, each the median of paired runs' ratios (the three take turns):
#   dvxfind / grep -rl   <= 1.0
#   dvxfind / rg -l      <= 1.5   (rg searches in parallel; no ignore files)
# Exits 1 when one is missed.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$@"
command -v rg >/dev/null || { echo "missing rg (Debian package ripgrep)" >&2; exit 2; }

header "text search against grep -rl and rg -l, 200k tree"
for blind in no yes; do
  if [ $blind = no ]; then
    word=NEEDLE42 what="text $word" dvx=("$dvxfind" -s -t "$word" 'T:\*')
    grp=(grep -rl "$word" "$tree") rgl=(rg -l --no-ignore --hidden "$word" "$tree")
  else
    word=needle42 what="text $word, case-blind" dvx=("$dvxfind" -t "$word" 'T:\*')
    grp=(grep -rli "$word" "$tree") rgl=(rg -li --no-ignore --hidden "$word" "$tree")
  fi
  found=$("${dvx[@]}" | wc -l || true)
  want=$("${grp[@]}" | wc -l || true)
  [ "$found" -eq "$want" ] || echo "note: dvxfind finds $found files with $word, grep $want"
  paired dvx grp rgl
  figure "$what vs grep -rl ($want files)" "${WALL[0]}" "${WALL[1]}" 1.0
  figure "$what vs rg -l" "${WALL[0]}" "${WALL[2]}" 1.5
done
exit $status
