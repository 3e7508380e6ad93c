#!/usr/bin/env bash
# Compares what the Linux and the Windows builds make of the same settings: the files each
# writes (byte for byte), each build reading the other's files, and every code page 932
# conversion. Usage: wine-compare-settings.sh LINUX_TOOL WINDOWS_TOOL WORK_FOLDER
# (run with WINEPREFIX set; Wine runs the Windows tool).
set -euo pipefail
# A step that fails says which, so that a failure never comes without a word.
trap 'echo "wine-compare-settings: line $LINENO failed (status $?): $BASH_COMMAND" >&2' ERR
linux_tool=$1
windows_tool=$2
work=$3

rm -rf "$work"
mkdir -p "$work/linux" "$work/windows" "$work/cp-linux" "$work/cp-windows"
win() { "${WINE:-wine}" "$windows_tool" "$1" "$(winepath -w "$2")"; }

"$linux_tool" write "$work/linux"
win write "$work/windows"

status=0
(cd "$work/linux" && find . -type f | LC_ALL=C sort) > "$work/files-linux.txt"
(cd "$work/windows" && find . -type f | LC_ALL=C sort) > "$work/files-windows.txt"
if ! cmp -s "$work/files-linux.txt" "$work/files-windows.txt"; then
  echo "the builds wrote different files:"
  diff "$work/files-linux.txt" "$work/files-windows.txt" || true
  status=1
fi
while IFS= read -r file; do
  if [ -f "$work/windows/$file" ] && ! cmp "$work/linux/$file" "$work/windows/$file"; then
    status=1
  fi
done < "$work/files-linux.txt"

"$linux_tool" read "$work/linux" > "$work/linux-reads-linux.txt"
"$linux_tool" read "$work/windows" > "$work/linux-reads-windows.txt"
win read "$work/linux" > "$work/windows-reads-linux.txt"
for other in linux-reads-windows windows-reads-linux; do
  if ! cmp "$work/linux-reads-linux.txt" "$work/$other.txt"; then
    diff "$work/linux-reads-linux.txt" "$work/$other.txt" || true
    status=1
  fi
done

"$linux_tool" codepage "$work/cp-linux"
win codepage "$work/cp-windows"
for table in cp932-decode.txt cp932-encode.txt; do
  if ! cmp "$work/cp-linux/$table" "$work/cp-windows/$table"; then
    diff "$work/cp-linux/$table" "$work/cp-windows/$table" | head -20 || true
    status=1
  fi
done

files=$(wc -l < "$work/files-linux.txt")
if [ "$status" -eq 0 ]; then
  echo "settings files match: $files files byte for byte, both reads alike, code page 932 conversions alike"
fi
exit "$status"
