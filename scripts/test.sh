#!/usr/bin/env bash
# Builds everything and runs every test: the unit and scenario tests, the backend and end-to-end
# tests under a virtual display, the same tests with sanitizers, the Windows build under Wine,
# and short fuzzing runs. Installs the Debian packages it needs first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/install-deps.sh"

step() { printf '\n==== %s\n' "$*"; }

step "Linux build and tests"
cmake -S "$root" -B "$root/build/linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/linux" -j "$jobs"
(cd "$root/build/linux" && ctest --output-on-failure -j "$jobs" --timeout 600)

step "Sanitizer build and tests (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer)"
cmake -S "$root" -B "$root/build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DWISPLET_DESKTOP_BACKEND=none -DWISPLET_SANITIZE=ON >/dev/null
cmake --build "$root/build/sanitize" -j "$jobs"
(cd "$root/build/sanitize" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" --timeout 900)

if [ -x "$root/scripts/fuzz.sh" ]; then
  step "Fuzzing smoke runs"
  "$root/scripts/fuzz.sh" --smoke
fi

if [ -x "$root/scripts/run-windows-tests.sh" ]; then
  step "Windows build and tests under Wine"
  "$root/scripts/run-windows-tests.sh"
fi

step "All tests passed"
