#!/bin/sh
# make install's work into a temporary prefix (with a blank in its name):
# the menu entry passes desktop-file-validate, the installed dvxfind finds a
# file, a second install keeps the user's settings and list, and uninstall
# leaves no file behind.
#   install_test.sh SOURCE_DIR DIST_DIR
set -eu
src=$1 dist=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/the prefix"
fail() { echo "FAILED: $*" >&2; exit 1; }

sh "$src/tools/desktop/install.sh" install "$dist" "$prefix" > /dev/null
entry="$prefix/share/applications/delvix.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qxF "Exec=\"$prefix/bin/delvix\"" "$entry" || fail "Exec line"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$icon" ] && grep -q '<svg' "$icon" || fail "icon $icon"
[ -x "$prefix/lib/delvix/Delvix.exe" ] || fail "program directory"
[ -f "$prefix/lib/delvix/DvxfndEA.txt" ] || fail "attribute-name list"
[ -x "$prefix/bin/delvix" ] && [ -x "$prefix/bin/dvxfind" ] || fail "commands"

# The installed dvxfind, on a drive of its own and a system prefix of its own.
mkdir -p "$work/c/DATA"
echo hello > "$work/c/DATA/found.txt"
echo other > "$work/c/DATA/other.log"
out=$(DELVIX_PREFIX="$work/system" DELVIX_DRIVES="C=$work/c,boot" \
  "$prefix/bin/dvxfind" --host 'C:\DATA\*.txt') || fail "dvxfind exit code"
[ "$out" = "$work/c/DATA/found.txt" ] || fail "dvxfind printed '$out'"

# Installing again keeps what the program wrote into its directory.
echo settings > "$prefix/lib/delvix/Delvix.ini"
echo "# mine" > "$prefix/lib/delvix/DvxfndEA.txt"
sh "$src/tools/desktop/install.sh" install "$dist" "$prefix" > /dev/null
[ "$(cat "$prefix/lib/delvix/Delvix.ini")" = settings ] || fail "settings kept"
[ "$(cat "$prefix/lib/delvix/DvxfndEA.txt")" = "# mine" ] || fail "list kept"

# Another program's command of the same name is not taken away.
mkdir -p "$work/other/bin"
echo '#!/bin/sh' > "$work/other/bin/dvxfind"
sh "$src/tools/desktop/install.sh" uninstall "$work/other" > /dev/null
[ -f "$work/other/bin/dvxfind" ] || fail "a foreign command was removed"

sh "$src/tools/desktop/install.sh" uninstall "$prefix" > /dev/null
left=$(find "$prefix" -type f -o -type l)
[ -z "$left" ] || fail "left behind: $left"
echo "install test passed"
