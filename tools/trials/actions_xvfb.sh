#!/usr/bin/env bash
# A user's trial of the file actions under Xvfb: search, select three rows,
# copy them to another drive with "all" (a large one shows the progress
# bar), then open the delete dialog for one row with the Delete key and
# cancel it. Pictures of each step go to OUT_DIR. Everything lives in a
# temporary system: its own drives, prefix, home and trash.
#
#   tools/trials/actions_xvfb.sh DIST_DIR [DISPLAY] [OUT_DIR]
#
# Needs Xvfb, openbox, xdotool and ImageMagick's import. Positions are
# those of the first start's layout (frame at its default place).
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

mkdir -p "$root/c/DATA" "$root/d/OUT" "$root/xdg" "$root/home" "$root/prefix"
printf 'LIBPATH=F:\\;\r\n' > "$root/c/CONFIG.SYS"
for n in alpha beta gamma; do printf '%s\n' "$n" > "$root/c/DATA/$n.txt"; done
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
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.4}"; }
wait_for() {
  for _ in $(seq 50); do
    xdotool search --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "no window '$1'" >&2
  return 1
}

# The first start asks nothing of the trial but tells about the language.
wait_for '^Delvix$'
sleep 1
xdotool key Return
wait_for '^Delvix Ver'
sleep 1
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --name '^Delvix Ver' | head -1)")"
fx=$X fy=$Y

click $((fx + 280)) $((fy + 26))
xdotool type --delay 30 'C:\DATA\*.txt'
click $((fx + 724)) $((fy + 26)) 3
shot 1_results

# Rows 1 to 3 (the large file first, in arrival order), then Ctrl+Shift+C.
click $((fx + 230)) $((fy + 274))
xdotool keydown shift mousemove $((fx + 230)) $((fy + 302)) click 1 keyup shift
sleep 0.4
xdotool key ctrl+shift+c
wait_for '^Copy selected rows'
sleep 0.5
# The dialogs open centred over the frame: their buttons are placed from it.
xdotool type --delay 20 'D:\OUT'
shot 2_copy_dialog
click $((fx + 317)) $((fy + 381)) 0.3   # the "all" button
shot 3_copy_progress
for _ in $(seq 100); do
  [ -f "$root/d/OUT/gamma.txt" ] && break
  sleep 0.2
done
sleep 1
shot 4_copied
ls -l "$root/d/OUT"

# The Delete key on the fourth row opens the delete dialog.
click $((fx + 230)) $((fy + 316))
xdotool key Delete
wait_for '^Delete selected rows'
sleep 0.5
shot 5_delete_dialog
click $((fx + 633)) $((fy + 305))   # Cancel
shot 6_after_cancel
echo "pictures in $out"
