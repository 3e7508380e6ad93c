#!/usr/bin/env bash
# Builds the program and starts the mascot with the characters that ship with it, from the
# ready program folder (build/start/program/), on the current display. Without a display it
# starts a virtual one, lets the mascot run a few seconds, saves a screenshot and prints its path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" run
# A build folder of its own, every option given: the test command builds elsewhere, so neither
# command changes what the other one builds.
build="$root/build/start"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWISPLET_DESKTOP_BACKEND=x11+wayland -DWISPLET_TESTS=OFF -DWISPLET_BENCH=OFF -DWISPLET_FUZZ=OFF \
  -DWISPLET_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
exe="$build/program/wisplet"
if [ ! -x "$exe" ]; then
  echo "No desktop backend is built yet: nothing to start." >&2
  exit 1
fi

app="" xvfb="" runtime=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ -n "$runtime" ]; then rm -rf "$runtime"; fi
}
trap cleanup EXIT
# Libraries the program loads (fontconfig's, GLib's) may keep runtime files in the session's
# private folder. A desktop session has one; a shell without a session (ssh, su, a container)
# gets one of its own for this run.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime="$(mktemp -d "${TMPDIR:-/tmp}/wisplet-runtime.XXXXXX")"  # mode 700
  export XDG_RUNTIME_DIR="$runtime"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$exe"
  exit
fi
# No display: a virtual one, a few seconds of the mascot, and a screenshot.
. "$root/scripts/virtual-display.sh"
shot="$root/build/wisplet-screenshot.png"
start_virtual_display 1280x800x24 "$build/xvfb.log"
xvfb="$virtual_display_pid"
export DISPLAY="$virtual_display"
xsetroot -solid '#3A6EA5' 2>/dev/null || true  # a desktop's colour behind the mascot
"$exe" &
app=$!
sleep 6
import -window root "$shot"
echo "No display was found; the mascot ran on a virtual one. Screenshot: $shot"
echo "The ready program folder is $build/program/; on a desktop, start $exe"
