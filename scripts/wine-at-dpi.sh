#!/usr/bin/env bash
# Runs a command on a copy of the Wine prefix whose desktop has the given DPI (its LogPixels;
# 96, the prefix's own, is left as it is), for the tests of the high-DPI drawing. In the copy,
# Wine's X11 driver manages no windows: on a display without a window manager it would wait
# two seconds for one each time a window that was once active is hidden.
#   wine-at-dpi.sh DPI COPY COMMAND...   (WINEPREFIX names the prefix to copy; WINE, Wine)
set -euo pipefail
dpi=$1
copy=$2
shift 2
base=${WINEPREFIX:?the Wine prefix to copy}
wine=${WINE:-wine}

rm -rf "$copy"
cp -a "$base" "$copy"
export WINEPREFIX=$copy
cleanup() {
  wineserver -k > /dev/null 2>&1 || true
  rm -rf "$copy"
}
trap cleanup EXIT
# The copy's own Wine server and system processes start here, with their output going nowhere,
# so that they hold no output of the test open.
{
  if [ "$dpi" != 96 ]; then
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
  fi
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f
} < /dev/null > /dev/null 2>&1
WISPLET_TEST_DPI=$dpi "$@"
