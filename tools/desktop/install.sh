#!/bin/sh
# Installs Delvix under a prefix so that the desktop's menu offers it, and
# removes it again (make install, make uninstall):
#   install.sh install DIST PREFIX   DIST is the install source (build/dist)
#   install.sh uninstall PREFIX
# What it puts there, and all that uninstall takes away:
#   PREFIX/lib/delvix/                             the program's directory
#   PREFIX/bin/delvix, PREFIX/bin/dvxfind          commands that start it
#   PREFIX/share/applications/delvix.desktop       the menu entry
#   PREFIX/share/icons/hicolor/scalable/apps/delvix.svg
# The program keeps its settings (Delvix.ini) and its attribute-name list in
# its own directory, so that directory must be writable by the user: the
# default prefix is the user's ~/.local.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
marker="# Installed with Delvix by make install."

usage() {
  echo "usage: $0 install DIST PREFIX | uninstall PREFIX" >&2
  exit 2
}

# A path goes into the generated files only when it holds no line end.
check_path() {
  case "$1" in
    *'
'*) echo "install.sh: a path with a line end is refused: $1" >&2; exit 2 ;;
  esac
}

# The path made absolute: the generated files name it from anywhere.
absolute() {
  case "$1" in
    /*) printf '%s' "$1" ;;
    *) printf '%s/%s' "$(pwd)" "$1" ;;
  esac
}

# The text in single quotes for the shell.
shell_quote() {
  printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}

# A string value of a desktop entry: backslashes doubled.
desktop_string() {
  printf '%s' "$1" | sed 's/\\/\\\\/g'
}

# One quoted argument of an Exec line: inside the quotes \ " ` $ are escaped,
# % is doubled, and then the value is escaped as a string.
desktop_exec_arg() {
  quoted=$(printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' -e 's/`/\\`/g' \
    -e 's/\$/\\$/g' -e 's/%/%%/g')
  desktop_string "\"$quoted\""
}

write_command() {  # target program
  {
    echo "#!/bin/sh"
    echo "$marker"
    echo "exec $(shell_quote "$2") \"\$@\""
  } > "$1.tmp"
  chmod 755 "$1.tmp"
  mv -f "$1.tmp" "$1"
}

do_install() {
  check_path "$1"
  check_path "$2"
  dist=$(absolute "$1") prefix=$(absolute "$2")
  if [ ! -x "$dist/Delvix.exe" ] || [ ! -x "$dist/dvxfind" ]; then
    echo "install.sh: $dist holds no built Delvix (run make build first)" >&2
    exit 1
  fi
  lib="$prefix/lib/delvix"
  bin="$prefix/bin"
  apps="$prefix/share/applications"
  icons="$prefix/share/icons/hicolor/scalable/apps"
  mkdir -p "$lib" "$bin" "$apps" "$icons"

  # Everything of the install source except what a run of the program left
  # there (its settings and temporary directory); a list the user already
  # has is kept.
  for entry in "$dist"/* "$dist"/.[!.]*; do
    [ -e "$entry" ] || continue
    name=$(basename "$entry")
    case "$name" in
      Delvix.ini|DvxfndTmp|Delvix.ini.*) continue ;;
      DvxfndEA.txt) [ -e "$lib/$name" ] && continue ;;
    esac
    rm -rf "$lib/$name"
    cp -R "$entry" "$lib/$name"
  done

  write_command "$bin/delvix" "$lib/Delvix.exe"
  write_command "$bin/dvxfind" "$lib/dvxfind"
  cp "$here/../../lang/res/delvix.svg" "$icons/delvix.svg"
  exec_line=$(desktop_exec_arg "$bin/delvix")
  sed -e "s|@EXEC@|$(printf '%s' "$exec_line" | sed 's/[|&\\]/\\&/g')|" \
      -e "s|@TRYEXEC@|$(desktop_string "$bin/delvix" | sed 's/[|&\\]/\\&/g')|" \
      -e "s|@ICON@|$(desktop_string "$icons/delvix.svg" | sed 's/[|&\\]/\\&/g')|" \
      "$here/delvix.desktop.in" > "$apps/delvix.desktop.tmp"
  mv -f "$apps/delvix.desktop.tmp" "$apps/delvix.desktop"
  echo "Delvix installed in $lib; start it from the desktop's menu or with $bin/delvix"
}

do_uninstall() {
  check_path "$1"
  prefix=$(absolute "$1")
  lib="$prefix/lib/delvix"
  # Only a directory that holds the program is taken away whole.
  if [ -d "$lib" ]; then
    if [ -e "$lib/Delvix.exe" ]; then
      rm -rf "$lib"
    else
      echo "install.sh: $lib does not hold Delvix; left alone" >&2
    fi
  fi
  for cmd in "$prefix/bin/delvix" "$prefix/bin/dvxfind"; do
    if [ -f "$cmd" ] && grep -qxF "$marker" "$cmd"; then rm -f "$cmd"; fi
  done
  rm -f "$prefix/share/applications/delvix.desktop"
  rm -f "$prefix/share/icons/hicolor/scalable/apps/delvix.svg"
  echo "Delvix removed from $prefix"
}

[ $# -ge 1 ] || usage
case "$1" in
  install) [ $# -eq 3 ] || usage; do_install "$2" "$3" ;;
  uninstall) [ $# -eq 2 ] || usage; do_uninstall "$2" ;;
  *) usage ;;
esac
