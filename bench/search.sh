#!/usr/bin/env bash
# The search engine against find, grep and rg on the benchmark tree.
#
#   bench/search.sh RELEASE_BUILD_DIR DIST_DIR
#
# Uses (or generates) the same tree as bench/run.sh, mapped as drive T:, and
# runs side by side, the commands of a comparison taking turns, best of
# several runs each:
#   dvxfind 'T:\*.txt'              vs find TREE -name '*.txt' -printf '%TY %s %p\n'  (goal <= 1.0)
#                                   vs find TREE -name '*.txt'                         (goal <= 1.3)
#   dvxfind --text NEEDLE42 -s 'T:\*' vs grep -rl NEEDLE42 TREE                       (goal <= 1.0)
#                                   and rg -l NEEDLE42 TREE (reported only)
# Prints the times and ratios; exits 1 when a goal is missed.
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"
dvxfind="$dist/dvxfind"
[ -x "$dvxfind" ] || { echo "missing $dvxfind" >&2; exit 2; }

# Warm the caches once, so that nobody pays for reading the disk.
find "$tree" -printf '%TY %s %p\n' >/dev/null
grep -rl NEEDLE42 "$tree" >/dev/null || true

dvx_name() { "$dvxfind" 'T:\*.txt'; }
find_printf() { find "$tree" -name '*.txt' -printf '%TY %s %p\n'; }
find_name() { find "$tree" -name '*.txt'; }
dvx_text() { "$dvxfind" --text NEEDLE42 -s 'T:\*'; }
grep_text() { grep -rl NEEDLE42 "$tree"; }
rg_text() { rg -l NEEDLE42 "$tree"; }
take_turns dvx_name find_printf find_name
if command -v rg >/dev/null; then take_turns dvx_text grep_text rg_text; else take_turns dvx_text grep_text; fi
t_dvx_name=${BEST[dvx_name]}
t_find_printf=${BEST[find_printf]}
t_find_name=${BEST[find_name]}
t_dvx_text=${BEST[dvx_text]}
t_grep=${BEST[grep_text]}
t_rg=${BEST[rg_text]:-}

r1=$(ratio "$t_dvx_name" "$t_find_printf")
r2=$(ratio "$t_dvx_name" "$t_find_name")
r3=$(ratio "$t_dvx_text" "$t_grep")
printf 'dvxfind T:\\*.txt:            %s s\n' "$(seconds "$t_dvx_name")"
printf 'find -name -printf:          %s s\n' "$(seconds "$t_find_printf")"
printf 'find -name:                  %s s\n' "$(seconds "$t_find_name")"
printf 'dvxfind --text NEEDLE42 -s:  %s s\n' "$(seconds "$t_dvx_text")"
printf 'grep -rl:                    %s s\n' "$(seconds "$t_grep")"
[ -n "$t_rg" ] && printf 'rg -l:                       %s s\n' "$(seconds "$t_rg")"
printf 'ratio dvxfind / find -printf: %s (goal 1.0)\n' "$r1"
printf 'ratio dvxfind / find -name:   %s (goal 1.3)\n' "$r2"
printf 'ratio dvxfind text / grep:    %s (goal 1.0)\n' "$r3"
[ -n "$t_rg" ] && printf 'ratio dvxfind text / rg:      %s (reported)\n' "$(ratio "$t_dvx_text" "$t_rg")"

status=0
if over "$r1" 1.0; then echo "MISSED: name search costs more than find -printf" >&2; status=1; fi
if over "$r2" 1.3; then echo "MISSED: name search costs more than 1.3 x find -name" >&2; status=1; fi
if over "$r3" 1.0; then echo "MISSED: text search costs more than grep -rl" >&2; status=1; fi
exit $status
