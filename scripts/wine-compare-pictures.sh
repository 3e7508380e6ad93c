#!/usr/bin/env bash
# Compares what the Linux and the Windows builds decode from the same test pictures: status,
# size and every pixel. Usage: wine-compare-pictures.sh LINUX_TOOL WINDOWS_TOOL WORK_FOLDER
# (run with WINEPREFIX set; Wine runs the Windows tool). The pictures where Wine's decoder
# breaks a rule the program keeps are named below with the rule, and left out.
set -euo pipefail
trap 'echo "wine-compare-pictures: line $LINENO failed (status $?): $BASH_COMMAND" >&2' ERR
linux_tool=$1
windows_tool=$2
work=$3

declare -A wine_breaks=(
  ["RLE8.bmp"]="Wine paints the pixels a run-length BMP never sets black; they are transparent"
  ["RLE4.bmp"]="Wine paints the pixels a run-length BMP never sets black; they are transparent"
  ["RLE8, cut off.bmp"]="Wine refuses a run-length BMP cut before its end; it shows what it holds"
  ["pixel offset inside the header.bmp"]="Wine reads pixels from inside the header; they follow the colour table"
  ["cut off in the image.gif"]="Wine refuses a GIF cut in its first image; it shows what it holds"
)

rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"
"$linux_tool" "$work/linux" > "$work/linux.txt"
"${WINE:-wine}" "$windows_tool" "$(winepath -w "$work/windows")" | tr -d '\r' > "$work/windows.txt"

status=0
compared=0
while IFS= read -r line; do
  name=${line%%$'\t'*}
  rest=${line#*$'\t'}
  theirs=$(awk -F'\t' -v n="$name" '$1 == n { sub(/^[^\t]*\t/, ""); print; exit }' "$work/windows.txt")
  if [ -n "${wine_breaks[$name]+set}" ]; then
    if [ "$rest" = "$theirs" ]; then
      echo "$name: Wine keeps the rule here after all; take it off the list"
      status=1
    fi
    continue
  fi
  if [ "$rest" != "$theirs" ]; then
    echo "$name differs:"
    echo "  linux:   $(printf '%s' "$rest" | cut -c1-200)"
    echo "  windows: $(printf '%s' "$theirs" | cut -c1-200)"
    status=1
  fi
  compared=$((compared + 1))
done < "$work/linux.txt"
if [ "$(wc -l < "$work/linux.txt")" != "$(wc -l < "$work/windows.txt")" ]; then
  echo "the builds printed different numbers of pictures"
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "pictures match: $compared decoded alike pixel for pixel, ${#wine_breaks[@]} where Wine breaks a rule left out"
fi
exit "$status"
