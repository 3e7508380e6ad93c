#!/usr/bin/env bash
# The desktop soak: the real program under Xvfb and IceWM for N minutes, driven through the X
# server with random menu commands (count, spawn position, motion, speed, folder switches, the
# version dialog), drags of characters and folder switches; its resident memory and its X
# resources (windows, pixmaps, pixmap bytes, from the X-Resource extension) sampled every
# minute. Prints the per-minute table and the verdict: flat after the first five minutes, no
# stray windows, no damaged settings file. Exits non-zero when a check fails.
#
#   scripts/soak-desktop.sh [--minutes N] [--seed S] [--self-check]
#     --minutes N    how long (60)
#     --seed S       the random actions' seed (from the clock, printed to run it again)
#     --self-check   the one-minute run that the test command makes
# Environment: SOAK_DESKTOP_BUILD (the build folder, default <repo>/build/soak-desktop),
# WISPLET_E2E_KEEP=1 (keep the program folder and its output in /tmp for a look).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
args=(--minutes 60)
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) args+=(--minutes "${2:?--minutes needs a number}"); shift 2 ;;
    --seed) args+=(--seed "${2:?--seed needs a number}"); shift 2 ;;
    --self-check) args+=(--self-check); shift ;;
    *) echo "usage: $0 [--minutes N] [--seed S] [--self-check]" >&2; exit 2 ;;
  esac
done
for tool in Xvfb icewm xdotool cmake ninja; do
  command -v "$tool" >/dev/null ||
    { echo "soak-desktop: $tool is missing (scripts/install-deps.sh test installs it)" >&2; exit 1; }
done
build="${SOAK_DESKTOP_BUILD:-$root/build/soak-desktop}"
# A build as users run it, with the symbols that a crash's backtrace wants.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWISPLET_DESKTOP_BACKEND=x11 -DWISPLET_TESTS=ON -DWISPLET_SANITIZE=OFF -DWISPLET_FUZZ=OFF \
  -DWISPLET_BENCH=OFF >/dev/null
cmake --build "$build" -j "${SOAK_JOBS:-6}" --target wisplet_desktop_soak
exec "$build/tests/desktop_soak/wisplet_desktop_soak" "${args[@]}"
