#!/bin/sh
# Installs Delvix with install.exe as a user would, on an X display of your
# own (Xvfb), into a fresh system, taking a picture of every page; then
# starts the installed Delvix.exe from its new directory and takes one more.
#   trial.sh DIST_DIR OUT_DIR [DISPLAY]     (default display :80)
# Needs Xvfb, openbox, xdotool and ImageMagick's import.
set -eu
dist=$(cd "$1" && pwd) out=$2 disp=${3:-:80}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

Xvfb "$disp" -screen 0 1024x768x24 > "$work/xvfb.log" 2>&1 & pids="$pids $!"
sleep 1
DISPLAY=$disp openbox > "$work/wm.log" 2>&1 & pids="$pids $!"
sleep 1
export DISPLAY="$disp"

# A system of its own: C: boots (CONFIG.SYS with PATH and LIBPATH), D: gets
# the installation, F: is the install source.
mkdir -p "$work/c" "$work/d" "$work/prefix"
printf 'SET PATH=C:\\OS2\r\nLIBPATH=.;C:\\OS2\\DLL\r\n' > "$work/c/CONFIG.SYS"
export DELVIX_PREFIX="$work/prefix" DELVIX_DRIVES="C=$work/c,boot;D=$work/d;F=$dist"
n=0
shot() { n=$((n + 1)); import -window root "$out/$(printf %02d $n)_$1.png"; }
key() { xdotool key --delay 100 "$@"; sleep 1; }

(cd "$dist" && exec ./install.exe) > "$work/install.log" 2>&1 & inst=$!
pids="$pids $inst"
sleep 4
timeout 10 xdotool search --sync --name "Install ver 1.5" windowactivate --sync > /dev/null 2>&1 ||
  fail "no install window: $(cat "$work/install.log")"
shot language
key Return                                  # page 1 -> 2
xdotool type --delay 50 'D:\Delvix'
sleep 1
shot destination
key Return                                  # page 3: "doesn't exist, create?"
shot create_question
key space                                   # OK
shot start_basic_install
key Return                                  # basic copy, then page 5 by itself
sleep 3
shot languages
key Return                                  # language copy, then page 7 by itself
sleep 2
shot config_sys
key Return                                  # CONFIG.SYS edited: page 8 asks
sleep 1
shot reboot_question
key Return                                  # page 9: the countdown
sleep 3
shot countdown
i=0
while kill -0 "$inst" 2>/dev/null; do      # SETBOOT ends the installer
  i=$((i + 1)); [ $i -le 30 ] || fail "install.exe did not end after the countdown"
  sleep 1
done

dir="$work/d/Delvix"
[ -x "$dir/Delvix.exe" ] || fail "no installed Delvix.exe"
grep -q 'D:\\Delvix;' "$work/c/CONFIG.SYS" || fail "CONFIG.SYS not extended"
[ -f "$work/c/Config.000" ] || fail "no CONFIG.SYS backup"
grep -q "restart from drive C:" "$work/prefix/restart.log" || fail "no restart recorded"
cp "$dir/Delvix.log" "$out/Delvix.log"

# The installed program, started from its own directory.
(cd "$dir" && exec ./Delvix.exe) > "$work/delvix.log" 2>&1 & dvx=$!
pids="$pids $dvx"
sleep 5
kill -0 "$dvx" 2>/dev/null || fail "the installed Delvix.exe did not start: $(cat "$work/delvix.log")"
shot installed_delvix
echo "trial passed: pictures and the install log in $out"
