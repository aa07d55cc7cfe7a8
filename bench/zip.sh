#!/usr/bin/env bash
# Archive search against a shell loop over the same archives.
#
#   bench/zip.sh RELEASE_BUILD_DIR DIST_DIR
#
# 300 archives of 5 members each (made once with Info-ZIP below the build
# directory, mapped as drive Z:). Goals, each the median of paired runs'
# ratios:
#   dvxfind --only-zip 'Z:\*'           vs for a: unzip -Z1 a                (<= 1.5)
#   dvxfind --only-zip -t WORD 'Z:\*'   vs for a: unzip -p a | grep -q WORD  (<= 1.5)
# Exits 1 when one is missed.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$@"
zips="$build/bench-zips"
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

dvx_names=("$dvxfind" --only-zip 'Z:\*')
loop_names=(bash -c 'for a in "$0"/*.zip; do unzip -Z1 "$a"; done' "$zips")
dvx_text=("$dvxfind" --only-zip -t ZIPNEEDLE 'Z:\*')
loop_text=(bash -c 'for a in "$0"/*.zip; do unzip -p "$a" | grep -q ZIPNEEDLE || true; done' "$zips")

# The two sides must agree on what there is before their times mean anything.
names=$("${dvx_names[@]}" | wc -l)
hits=$("${dvx_text[@]}" | wc -l || true)
header "archive search against a loop of unzip, 300 archives"
if [ "$names" -ne 1500 ] || [ "$hits" -ne 215 ]; then
  row "archive search" - - - - - - 1 "dvxfind listed $names members (not 1500), $hits hits (not 215)"
  exit 1
fi
paired dvx_names loop_names
figure "archive names / loop of unzip -Z1" "${WALL[0]}" "${WALL[1]}" 1.5
paired dvx_text loop_text
figure "archive text / loop of unzip -p | grep -q" "${WALL[0]}" "${WALL[1]}" 1.5
exit $status
