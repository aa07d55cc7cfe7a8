#!/usr/bin/env bash
# System calls per listed entry of the name search *.txt, counted with
# strace -c -f (every thread), for dvxfind, find -iname and fd (Debian's
# fd-find, when installed), on the 200k benchmark tree and on /usr.
# Reported only: no goal.
#
#   bench/syscalls.sh RELEASE_BUILD_DIR DIST_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh" "$@"
command -v strace >/dev/null || { echo "missing strace" >&2; exit 2; }
fd=$(command -v fdfind || command -v fd || true)
counts=$(mktemp)
trap 'rm -f "$counts"; load_stop' EXIT

# calls COMMAND...: the number of system calls the command made.
calls() {
  strace -f -c -o "$counts" "$@" >/dev/null 2>&1 || true
  awk '$NF == "total" { print $4 }' "$counts"
}
per() { awk -v c="$1" -v e="$2" 'BEGIN { if (c == "") print "-"; else printf "%.2f", c / e }'; }

printf '\n== system calls per listed entry, name search *.txt (reported only)\n'
printf '%-12s %9s %9s %9s %9s\n' tree entries dvxfind find fd
for drive in T U; do
  if [ $drive = T ]; then dir=$tree what="200k tree"; else dir=/usr what=/usr; fi
  export DELVIX_DRIVES="$drive=$dir"
  entries=$(find "$dir" | wc -l)
  d=$(calls "$dvxfind" "$drive:\\*.txt")
  f=$(calls find "$dir" -iname '*.txt')
  x=
  [ -z "$fd" ] || x=$(calls "$fd" -u -i -g '*.txt' "$dir")
  line=$(printf '%-12s %9s %9s %9s %9s' "$what" "$entries" "$(per "$d" "$entries")" \
    "$(per "$f" "$entries")" "$(per "$x" "$entries")")
  echo "$line"
  echo "system calls per entry (entries, dvxfind, find, fd): $line" >>"$summary"
done
exit 0
