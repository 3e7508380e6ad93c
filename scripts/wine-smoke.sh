#!/usr/bin/env bash
# Runs wisplet.exe under Wine as a person would and checks it at the X level: the badge at the
# top-left corner, one character of the shipped folder's frame size, both shaped; a drag moves
# the character by the pointer's distance; a second copy for the folder ends without a window;
# the menu's exit command (chosen with the keyboard) ends the program.
# Usage: wine-smoke.sh WISPLET_EXE CHARACTER_FOLDER WORK_FOLDER
# (run with DISPLAY and WINEPREFIX set, as scripts/run-windows-tests.sh does).
set -euo pipefail
exe=$1
character=$2
work=$3
wine=${WINE:-wine}

rm -rf "$work"
mkdir -p "$work"
cp "$exe" "$work/wisplet.exe"
cp -r "$character" "$work/"
name=$(basename "$character")

fail() {
  echo "FAIL: $*"
  xwininfo -root -children | grep wisplet || true
  exit 1
}
# The X windows of wisplet.exe that are mapped, as "id WxH+X+Y".
mapped() {
  xwininfo -root -children | grep '("wisplet.exe"' | while read -r id _; do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
      echo "$id $(xwininfo -id "$id" | awk '/-geometry/ {print $2}')"
    fi
  done
}
wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local limit=$1
  shift
  for _ in $(seq $((limit * 10))); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

(cd "$work" && exec "$wine" wisplet.exe > "$work/wine.log" 2>&1) &
wine_pid=$!
trap 'kill "$wine_pid" 2> /dev/null || true' EXIT

frame=$(identify -format '%wx%h' "$(ls "$character"/* | head -1)[0]")
has_windows() { mapped > "$work/mapped.txt" && grep -q ' 16x16+0+0$' "$work/mapped.txt" && grep -q " ${frame}+" "$work/mapped.txt"; }
wait_for 60 has_windows || fail "no badge and $frame character appeared"
badge=$(awk '/ 16x16\+0\+0$/ {print $1; exit}' "$work/mapped.txt")
char=$(awk -v f=" ${frame}+" 'index($0, f) {print $1; exit}' "$work/mapped.txt")
[ "$(grep -c " ${frame}+" "$work/mapped.txt")" -eq 1 ] || fail "not exactly one character"

# Both windows are cut to their shapes: the bounding shape is no plain rectangle of the window.
shape_of() { xwininfo -shape -id "$1" | awk '/Window shape extents/ {print $4}'; }
[ "$(shape_of "$badge")" = "14x14+1+1" ] || fail "the badge's shape is $(shape_of "$badge"), not 14x14+1+1"
char_shape=$(shape_of "$char")
[ -n "$char_shape" ] && [ "$char_shape" != "${frame}+0+0" ] || fail "the character is not shaped ($char_shape)"
if [ -f "$work/$name/WISPLET.ini" ] && [ -f "$work/WISPLET.ini" ]; then :; else
  fail "the settings files were not written"
fi
grep -q "Folder=$name" "$work/WISPLET.ini" || fail "the program settings name another folder"

# A second copy for the same folder ends at once, without a window, with status 0.
second=0
(cd "$work" && timeout 60 "$wine" wisplet.exe > "$work/second.log" 2>&1) || second=$?
[ "$second" -eq 0 ] || fail "a second copy for the folder ended with status $second"
mapped > "$work/mapped.txt"
[ "$(grep -c ' 16x16+0+0$' "$work/mapped.txt")" -eq 1 ] || fail "a second badge appeared"
[ "$(grep -c " ${frame}+" "$work/mapped.txt")" -eq 1 ] || fail "a second character appeared"

# A drag: the character follows the pointer by the same distance. The motion mode of a fresh
# character folder stands still, so only the drag moves it.
geometry() { xwininfo -id "$char" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'; }
read -r x0 y0 < <(geometry)
w=${frame%x*}
h=${frame#*x}
cx=$((x0 + w / 2))
cy=$((y0 + h / 2))
xdotool mousemove "$cx" "$cy" mousedown 1
sleep 0.3
xdotool mousemove $((cx + 20)) $((cy + 10))
sleep 0.2
xdotool mousemove $((cx + 60)) $((cy + 40))
sleep 0.3
xdotool mouseup 1
moved() { read -r x1 y1 < <(geometry); [ "$x1" -eq $((x0 + 60)) ] && [ "$y1" -eq $((y0 + 40)) ]; }
wait_for 5 moved || fail "the drag left the character at $(geometry), wanted $((x0 + 60)) $((y0 + 40))"

# The count command: Down selects the settings, Right opens them with the count submenu
# selected, Right opens that with "1" selected, Down moves to "3", Return chooses it.
xdotool mousemove 7 7 click 3
sleep 1
xdotool key Down Right Right Down Return
three() { mapped > "$work/mapped.txt"; [ "$(grep -c " ${frame}+" "$work/mapped.txt")" -eq 3 ]; }
wait_for 20 three || fail "the count command did not make three characters"
grep -q 'Count=3' "$work/$name/WISPLET.ini" || fail "the count was not stored"

# Exit: a right press on the badge, then Up (the last item, exit) and Return.
xdotool mousemove 7 7 click 3
sleep 1
xdotool key Up Return
ended() { ! kill -0 "$wine_pid" 2> /dev/null; }
wait_for 15 ended || fail "the exit command did not end the program"

# A program folder without any character folder: the error message over the badge, and the
# program ends when it is closed (with Return, its OK button).
rm -rf "$work/empty"
mkdir -p "$work/empty"
cp "$exe" "$work/empty/wisplet.exe"
(cd "$work/empty" && exec "$wine" wisplet.exe > "$work/wine-empty.log" 2>&1) &
wine_pid=$!
message_shown() {
  mapped > "$work/mapped.txt"
  grep -q ' 16x16+0+0$' "$work/mapped.txt" &&
    grep -v -e ' 16x16+0+0$' -e ' 1x1+' "$work/mapped.txt" > "$work/boxes.txt"
}
wait_for 60 message_shown || fail "no message box over the badge in an empty program folder"
box=$(awk '{print $1; exit}' "$work/boxes.txt")
xwininfo -id "$box" | grep -q '"WISPLET"' || fail "the message box has another title"
sleep 0.5
xdotool key Return
wait_for 15 ended || fail "closing the message did not end the program"
[ ! -e "$work/empty/WISPLET.ini" ] || fail "an empty program folder got a settings file"
echo "wisplet.exe under Wine: badge and character shown and shaped, drag followed, count command made three, exit ended it; an empty folder showed the message and ended"
