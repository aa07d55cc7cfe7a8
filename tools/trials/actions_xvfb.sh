#!/usr/bin/env bash
# A user's trial of the file actions under Xvfb: search, select three rows,
# copy them to another drive with "all" (a large one shows the progress
# bar), rename one with a pattern and the insert mask, delete one to the
# trash, and look at a long path in the move dialog with its scroll bar.
# Pictures of each step go to OUT_DIR; the script ends with a non-zero code
# when a file did not end up where the step puts it. Everything lives in a
# temporary system: its own drives, prefix, home and trash.
#
#   tools/trials/actions_xvfb.sh DIST_DIR [DISPLAY] [OUT_DIR]
#
# Needs Xvfb, openbox, xdotool and ImageMagick's import. The rows are
# clicked at the first start's layout (frame at its default place); the
# dialogs are worked with the keyboard, as their buttons have mnemonics.
set -euo pipefail

dist=$(cd "${1:?dist directory}" && pwd)
display=${2:-:78}
out=$(mkdir -p "${3:-$PWD/actions_trial}" && cd "${3:-$PWD/actions_trial}" && pwd)
root=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT

long=PROJECT_DOCUMENTS_OF_THE_YEAR_2026/MINUTES_OF_EVERY_MEETING_HELD/APPENDICES_AND_FIGURES
mkdir -p "$root/c/DATA/$long" "$root/d/OUT" "$root/xdg" "$root/home" "$root/prefix"
printf 'LIBPATH=F:\\;\r\n' > "$root/c/CONFIG.SYS"
# A desktop with a trash can: system level 1 (the header, then the level
# record with major version 1).
mkdir -p "$root/c/OS2/install"
{
  printf '\377\377SYSLEVEL'
  head -c 23 /dev/zero
  printf '\045\000\000\000\000\000\000\020'
  head -c 115 /dev/zero
} > "$root/c/OS2/install/SYSLEVEL.ECS"
for n in alpha beta gamma; do printf '%s\n' "$n" > "$root/c/DATA/$n.txt"; done
printf 'long\n' > "$root/c/DATA/$long/zeta.txt"
head -c 600000000 /dev/urandom > "$root/c/DATA/big.txt"

export DISPLAY=$display
export DELVIX_PREFIX=$root/prefix
export DELVIX_DRIVES="C=$root/c,boot;D=$root/d;F=$dist"
export XDG_DATA_HOME=$root/xdg HOME=$root/home LANG=en_US.UTF-8
unset QT_QPA_PLATFORM

Xvfb "$display" -screen 0 1280x900x24 >/dev/null 2>&1 & pids+=($!)
sleep 1
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1
(cd "$dist" && exec ./Delvix.exe >/dev/null 2>&1) & pids+=($!)
shot() { import -window root "$out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click "${4:-1}"; sleep "${3:-0.4}"; }
wait_for() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "no window '$1'" >&2
  return 1
}
wait_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  echo "window '$1' stays" >&2
  return 1
}
failed=0
expect() {
  if [ -e "$1" ]; then echo "ok: $2"; else echo "MISSING: $2 ($1)" >&2; failed=1; fi
}
# Row n (from 1) of the result list.
row() { click $((fx + 230)) $((fy + 260 + 14 * $1)) "${2:-0.4}" "${3:-1}"; }

# A first start may tell about the language in a box of its own.
if wait_for '^Delvix$' 2>/dev/null; then
  sleep 1
  xdotool key Return
fi
wait_for '^Delvix Ver'
sleep 1
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --name '^Delvix Ver' | head -1)")"
fx=$X fy=$Y

click $((fx + 280)) $((fy + 26))
xdotool type --delay 30 'C:\DATA\*.txt'
click $((fx + 724)) $((fy + 26)) 3
shot 1_results

# Rows 1 to 3 (the large file first, in arrival order), then Ctrl+Shift+C;
# Alt+X is the "all" button.
row 1
xdotool keydown shift
row 3
xdotool keyup shift
xdotool key ctrl+shift+c
wait_for '^Copy selected rows'
sleep 0.5
xdotool type --delay 20 'D:\OUT'
shot 2_copy_dialog
xdotool key alt+x
sleep 0.2
shot 3_copy_progress
wait_gone '^Copy selected rows'
sleep 0.5
shot 4_copied
for n in big beta gamma; do expect "$root/d/OUT/$n.txt" "$n.txt copied to D:"; done

# Rename alpha.txt (row 4) through the pop-up menu (File operations,
# Rename): the pattern *.bak, and an N typed after the fixed columns of the
# insert mask, two fields further on.
row 4 0.4 3
xdotool key f
sleep 0.3
xdotool key r
wait_for '^Rename'
sleep 0.5
xdotool type --delay 20 '*.bak'
xdotool key Tab Tab
xdotool type --delay 20 'N'
sleep 0.3
shot 5_rename_dialog
xdotool key alt+r
wait_gone '^Rename'
sleep 0.5
shot 6_renamed
expect "$root/c/DATA/Nalpha.bak" "alpha.txt renamed to Nalpha.bak"

# Delete the first row (big.txt) to the trash with the Delete key: the
# desktop has a trash can, so the dialog moves it there.
row 1
xdotool key Delete
wait_for '^Move selected rows to the trash'
sleep 0.5
shot 7_delete_dialog
xdotool key Return  # the focus is on the Delete button
wait_gone '^Move selected rows to the trash'
sleep 0.5
shot 8_deleted
expect "$root/xdg/Trash/files/big.txt" "big.txt in the trash"
expect "$root/xdg/Trash/info/big.txt.trashinfo" "its trash information"

# The long path (now the last of three rows) in the move dialog: its end in
# view; then the bar's left arrow, clicked a few times, scrolls the field.
row 3
xdotool key ctrl+shift+m
wait_for '^Move selected rows'
sleep 0.5
shot 9_move_long_path
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^Move selected rows' | head -1)")"
# Geometry counts from inside the window manager's frame, as for the main
# window (whose rows are placed from it too).
for _ in $(seq 12); do click $((X + 80)) $((Y + 116)) 0.05; done
sleep 0.3
shot 10_move_scrolled
xdotool key Escape
wait_gone '^Move selected rows'
echo "pictures in $out"
exit $failed
