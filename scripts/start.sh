#!/usr/bin/env bash
# Builds the program and starts the mascot with the characters that ship with it, from the
# ready program folder, on the current display. Without a display it starts a virtual one, lets
# the mascot run a few seconds, saves a screenshot and prints its path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="$root/build/linux"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWISPLET_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
exe="$build/program/wisplet"
if [ ! -x "$exe" ]; then
  echo "No desktop backend is built yet: nothing to start." >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe"
fi
# No display: a virtual one, a few seconds of the mascot, and a screenshot.
shot="$root/build/wisplet-screenshot.png"
Xvfb :77 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X77 ] && break; sleep 0.1; done
DISPLAY=:77 xsetroot -solid '#3A6EA5' 2>/dev/null || true  # a desktop's colour behind the mascot
DISPLAY=:77 "$exe" &
app=$!
sleep 6
DISPLAY=:77 import -window root "$shot"
kill "$app" 2>/dev/null || true
echo "No display was found; the mascot ran on a virtual one. Screenshot: $shot"
