#!/usr/bin/env bash
# Builds everything and runs every test: a check that the start command and this one share no
# build, the unit and scenario tests, the backend and end-to-end tests under a virtual display,
# the same tests with sanitizers, the Windows build under Wine, and short fuzzing runs.
# Installs the Debian packages it needs first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/install-deps.sh" test

step() { printf '\n==== %s\n' "$*"; }

# Every build folder here is this command's own and every option is given, so that what the
# start command (or an earlier run with other options) configured never decides what is built.
linux="$root/build/linux"
# The program with both Linux backends, and the wayland backend's tests on headless sway and KWin.
build_linux() {
  cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWISPLET_DESKTOP_BACKEND=x11+wayland -DWISPLET_TESTS=ON -DWISPLET_SANITIZE=OFF -DWISPLET_FUZZ=OFF \
    -DWISPLET_BENCH=OFF >/dev/null
  cmake --build "$linux" -j "$jobs"
}
# The number of tests ctest finds in a build folder, of one label if one is given.
count_tests() {
  (cd "$1" && ctest -N ${2:+-L "$2"}) | sed -nE 's/^Total Tests: ([0-9]+)$/\1/p'
}

step "The start command, then this command's build: the tests are all there"
# The start command without a display, as on a fresh machine; then the Linux build below.
env -u DISPLAY -u WAYLAND_DISPLAY "$root/scripts/start.sh"
build_linux
for label in "" e2e hostile wayland; do
  found="$(count_tests "$linux" "$label")"
  if [ "${found:-0}" -eq 0 ]; then
    echo "The Linux build after the start command has no ${label:-unit or desktop} tests." >&2
    exit 1
  fi
  echo "Tests found${label:+ with the label $label}: $found"
done

step "Linux build and tests"
build_linux
(cd "$linux" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 600)

step "Sanitizer build and tests (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer)"
cmake -S "$root" -B "$root/build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DWISPLET_DESKTOP_BACKEND=none -DWISPLET_TESTS=ON -DWISPLET_SANITIZE=ON -DWISPLET_FUZZ=OFF \
  -DWISPLET_BENCH=OFF >/dev/null
cmake --build "$root/build/sanitize" -j "$jobs"
(cd "$root/build/sanitize" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 900)

step "The x11 and wayland backends' tests with sanitizers (memory errors, undefined behaviour)"
# Leak checking stays off here: fontconfig and pango keep their caches for the process's life.
# The program runs on its wayland backend under sanitizers too, on the headless compositors.
cmake -S "$root" -B "$root/build/sanitize-x11" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DWISPLET_DESKTOP_BACKEND=x11+wayland -DWISPLET_TESTS=ON -DWISPLET_SANITIZE=ON -DWISPLET_FUZZ=OFF \
  -DWISPLET_BENCH=OFF >/dev/null
cmake --build "$root/build/sanitize-x11" -j "$jobs" --target wisplet_x11_tests \
  wisplet_wayland_backend_unit_tests wisplet_wayland_backend_tests
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  "$root/build/sanitize-x11/tests/x11/wisplet_x11_tests"
UBSAN_OPTIONS=print_stacktrace=1 \
  "$root/build/sanitize-x11/tests/wayland_backend/wisplet_wayland_backend_unit_tests"
# The cases that mostly wait on the clock (a full-screen hold, the floor under panels, a walk,
# the compositor's end) run only in the plain build above: they reach no backend code that the
# others leave out, and the compositor sessions keep within their time on a machine of 2 cores.
# So does KWin's session of outputs turned off and on, for the same time: outputs that come and
# move run under the sanitizers in sway's case, and only the surfaces KWin closes with an output
# that goes off are left to the plain build.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  "$root/build/sanitize-x11/tests/wayland_backend/wisplet_wayland_backend_tests" \
  --gtest_filter='-*TheCharactersHoldStillUnderAFullScreenWindow*:*WaylandFloorTest*:*TheCharacterWalks*:*EndsWithoutAWordWhenTheCompositorGoes*:*KwinsOutputs*'

if [ -x "$root/scripts/fuzz.sh" ]; then
  step "Fuzzing smoke runs"
  "$root/scripts/fuzz.sh" --smoke
fi

if [ -x "$root/scripts/run-windows-tests.sh" ]; then
  step "Windows build and tests under Wine"
  export WISPLET_WIN_BUILD="$root/build/windows"
  "$root/scripts/run-windows-tests.sh"

  step "End-to-end tests against wisplet.exe under Wine"
  # The same desktop checks as for the Linux build, each on an Xvfb of its own, from the
  # Linux build made above. The dialog's case under a window manager is left out: there
  # Wine's menus get no keyboard focus.
  e2e="$linux/tests/e2e/wisplet_e2e_tests"
  [ -x "$e2e" ] || { echo "The Linux build made no end-to-end tests: $e2e" >&2; exit 1; }
  wine_e2e() {
    WISPLET_E2E_EXE="$WISPLET_WIN_BUILD/src/platform/win32/wisplet.exe" WISPLET_E2E_WINE=wine \
      WINEPREFIX="$WISPLET_WIN_BUILD/wineprefix" WINEDEBUG=-all "$e2e" "$@"
  }
  log="$root/build/wine-e2e.log"
  if ! wine_e2e --gtest_filter='-*icewm*' 2>&1 | tee "$log"; then
    # Wine's own menus drop a key now and then on a busy machine: a failed case gets one more
    # run, and must pass in it.
    failed=$(sed -nE 's/^\[  FAILED  \] ([A-Za-z0-9_/]+\.[A-Za-z0-9_./]+),?( .*)?$/\1/p' "$log" | sort -u | paste -sd: -)
    [ -n "$failed" ] || exit 1
    echo "Running the failed cases once more: $failed"
    wine_e2e --gtest_filter="$failed"
  fi
  # A run that found no test would pass above.
  grep -qE '^\[  PASSED  \] [1-9]' "$log" || { echo "No end-to-end test ran under Wine." >&2; exit 1; }
fi

step "All tests passed"
