#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each over a copy of its seed corpus:
#   scripts/fuzz.sh --smoke        20 s per target (what the test command runs)
#   scripts/fuzz.sh --seconds N    N s per target
# The targets run side by side. Prints executions and findings per target; fails if any target
# finds anything (a crash, a sanitizer report, a leak, a timeout, running out of memory).
# FUZZ_BUILD_DIR chooses the build folder (default build/fuzz); FUZZ_DESKTOP_BACKEND the desktop
# backend built alongside (default none; a decoder target needs its backend).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=20
case "${1:-}" in
  --smoke | "") seconds=20 ;;
  --seconds)
    seconds="${2:?--seconds needs a number}"
    [[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz.sh: --seconds needs a whole number" >&2; exit 2; }
    ;;
  *) echo "usage: $0 [--smoke | --seconds N]" >&2; exit 2 ;;
esac
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWISPLET_FUZZ=ON -DWISPLET_TESTS=OFF \
  -DWISPLET_DESKTOP_BACKEND="${FUZZ_DESKTOP_BACKEND:-none}" >/dev/null
mapfile -t targets < <(grep -v '^$' "$build/fuzz/targets.txt")
cmake --build "$build" -j "${FUZZ_JOBS:-6}" --target "${targets[@]}"

run="$build/fuzz/run"
rm -rf "$run"
mkdir -p "$run"
pids=()
for target in "${targets[@]}"; do
  # Seeds live in fuzz/corpus/<target>/ or, for the first targets, under the name without
  # "_fuzz". The run works on a copy, so new inputs never land in the repository.
  seeds="$root/fuzz/corpus/$target"
  [ -d "$seeds" ] || seeds="$root/fuzz/corpus/${target%_fuzz}"
  mkdir -p "$run/$target/corpus" "$run/$target/findings"
  [ -d "$seeds" ] && cp -r "$seeds/." "$run/$target/corpus/"
  (
    cd "$run/$target"
    code=0
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$run/$target/findings/" corpus \
      >log.txt 2>&1 || code=$?
    echo "$code" >status
  ) &
  pids+=($!)
done
wait "${pids[@]}" || true

failed=0
printf '\n%-14s %12s %10s %9s  %s\n' target executions corpus findings status
for target in "${targets[@]}"; do
  dir="$run/$target"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log.txt" | tail -n1)"
  corpus="$(find "$dir/corpus" -type f | wc -l)"
  findings="$(find "$dir/findings" -type f | wc -l)"
  status="$(cat "$dir/status" 2>/dev/null || echo '?')"
  verdict=ok
  if [ "$status" != 0 ] || [ "$findings" != 0 ]; then
    verdict="FAILED (exit $status; log $dir/log.txt)"
    failed=1
  fi
  printf '%-14s %12s %10s %9s  %s\n' "$target" "${execs:-?}" "$corpus" "$findings" "$verdict"
done
if [ "$failed" != 0 ]; then
  for target in "${targets[@]}"; do
    if [ "$(cat "$run/$target/status" 2>/dev/null)" != 0 ]; then
      echo "---- $target"
      grep -E -A30 'ERROR|runtime error|invariant broken|check failed|deadly signal' \
        "$run/$target/log.txt" | head -60
    fi
  done
  exit 1
fi
