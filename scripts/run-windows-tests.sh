#!/usr/bin/env bash
# Builds the Windows build with mingw-w64 and runs its tests under Wine: the program's unit and
# scenario tests, the win32 backend's tests and the comparison of the settings files with the
# Linux build's. Makes a fresh Wine prefix in the build folder, with a Japanese font, on an Xvfb
# display of its own. Also builds the release ZIP.
#   scripts/run-windows-tests.sh            (build folder: build-win; WISPLET_WIN_BUILD to change)
# Needs the Debian packages g++-mingw-w64-x86-64, wine, wine64, xvfb, fonts-ipafont-gothic,
# fonts-ipafont-mincho, fonts-liberation, cmake, ninja-build, libgtest-dev (googletest's source
# in /usr/src/googletest).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${WISPLET_WIN_BUILD:-$root/build-win}
cores=$(nproc)
jobs=${JOBS:-$((cores < 6 ? cores : 6))}

missing=()
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine winepath wineboot \
            wineserver Xvfb cmake ninja; do
  command -v "$tool" > /dev/null || missing+=("$tool")
done
[ -d /usr/src/googletest ] || missing+=("/usr/src/googletest")
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]}" >&2
  echo "install: apt-get install g++-mingw-w64-x86-64 wine wine64 xvfb fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation cmake ninja-build libgtest-dev" >&2
  exit 1
fi

# The Linux halves of the settings and the picture comparisons: the same tools built for this
# system.
mkdir -p "$build"
cmake -S "$root" -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DWISPLET_DESKTOP_BACKEND=none -DWISPLET_TESTS=ON -DWISPLET_SANITIZE=OFF \
  > "$build/linux-configure.log" 2>&1 ||
  { cat "$build/linux-configure.log"; exit 1; }
cmake --build "$build/linux" -j "$jobs" --target wisplet_settings_tool wisplet_picture_tool

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DWISPLET_TESTS=ON \
  -DWISPLET_LINUX_SETTINGS_TOOL="$build/linux/tests/win32/settings_tool/wisplet_settings_tool" \
  -DWISPLET_LINUX_PICTURE_TOOL="$build/linux/tests/pictures/wisplet_picture_tool"
cmake --build "$build" -j "$jobs"
(cd "$build" && cpack -G ZIP > /dev/null)
ls -l "$build/src/platform/win32/wisplet.exe" "$build"/wisplet-*.zip

# Wine's display: an Xvfb server of its own.
. "$root/scripts/virtual-display.sh"
start_virtual_display 1280x1024x24 "$build/xvfb.log"
xvfb_pid=$virtual_display_pid
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
cleanup() {
  wineserver -k > /dev/null 2>&1 || true
  kill "$xvfb_pid" 2> /dev/null || true
}
trap cleanup EXIT
export DISPLAY="$virtual_display"

rm -rf "$WINEPREFIX"
wineboot -i > "$build/wineboot.log" 2>&1
wineserver -w

# Japanese fonts for the captions and the dialog, and the faces the program asks for mapped
# onto fonts of their kind: Gothic faces onto IPA Gothic, Mincho faces onto IPA Mincho.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for font in /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf \
            /usr/share/fonts/opentype/ipafont-mincho/ipam.ttf /usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf; do
  if [ -f "$font" ]; then cp "$font" "$fonts/"; fi
done
# regedit reads UTF-16.
sed 's/$/\r/' << 'REG' | iconv -f UTF-8 -t UTF-16 > "$build/fonts.reg"
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"ＭＳ Ｐゴシック"="IPAPGothic"
"ＭＳ ゴシック"="IPAGothic"
"MS UI Gothic"="IPAPGothic"
"MS PGothic"="IPAPGothic"
"MS Gothic"="IPAGothic"
"ＭＳ Ｐ明朝"="IPAPMincho"
"ＭＳ 明朝"="IPAMincho"
"MS PMincho"="IPAPMincho"
"MS Mincho"="IPAMincho"
"Times New Roman"="Liberation Serif"
REG
wine regedit /S "$(winepath -w "$build/fonts.reg")" > /dev/null 2>&1
wineserver -w

# One Wine server for the whole run, so that each test executable starts quickly. Its system
# processes start here, with their output going nowhere: started by the first test, they would
# hold that test's output open and ctest would wait for them.
wineserver -p
wine reg query 'HKCU\Software\Wine' < /dev/null > /dev/null 2>&1
ctest --test-dir "$build" --output-on-failure --no-tests=error -j 2 --timeout 600
