#!/usr/bin/env bash
# Runs the soak for a whole simulated day (or --hours H) on the fake window system and prints
# its figures: commands, drags, checks, broken invariants and the heap hour by hour.
# SOAK_BUILD_DIR chooses the build folder (default build/soak).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
hours=24
seed=20261220
while [ $# -gt 0 ]; do
  case "$1" in
    --hours) hours="${2:?--hours needs a number}"; shift 2 ;;
    --seed) seed="${2:?--seed needs a number}"; shift 2 ;;
    *) echo "usage: $0 [--hours H] [--seed S]" >&2; exit 2 ;;
  esac
done
build="${SOAK_BUILD_DIR:-$root/build/soak}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWISPLET_DESKTOP_BACKEND=none >/dev/null
cmake --build "$build" -j "${SOAK_JOBS:-6}" --target wisplet_soak
# Without malloc's per-thread cache its figure of bytes in use is exact.
GLIBC_TUNABLES=glibc.malloc.tcache_count=0 \
  "$build/tests/soak/wisplet_soak" --hours "$hours" --seed "$seed"
