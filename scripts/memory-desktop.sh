#!/usr/bin/env bash
# Where the program's memory goes at the desktop benchmark's W5 workload (five bouncing
# characters of 51 frames of 128 x 128, "速い"), and how soon its first menu opens: each
# under a fresh Xvfb 1280x800x24, Release build.
#
#   scripts/memory-desktop.sh [--starts N] [--heaptrack] [--program PATH] [--no-build] [--keep]
#     --starts N    fresh starts whose first and second menu are timed (5)
#     --heaptrack   also run the program under heaptrack and print its peak consumers
#     --program P   measure this executable (an older build, say) instead of the build's
#     --no-build    use what is built in the build folder
#     --keep        leave the work folder (frames, settings, raw figures) in place
# Prints the resident memory by kind (/proc/PID/status, smaps_rollup) and the largest mappings
# (smaps) after 8 s, after one menu and after one version dialog; then the milliseconds from
# the right press on the badge to the menu's window, first menu and second, medians.
# Environment: WISPLET_BENCH_BUILD (the build folder, default <repo>/build-bench).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WISPLET_BENCH_BUILD:-$root/build-bench}"
starts=5 heaptrack=0 build_it=1 keep=0 program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --starts) starts="$2"; shift 2 ;;
    --heaptrack) heaptrack=1; shift ;;
    --program) program="$2"; shift 2 ;;
    --no-build) build_it=0; shift ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--starts N] [--heaptrack] [--program PATH] [--no-build] [--keep]" >&2
       exit 2 ;;
  esac
done
needed=(Xvfb xdotool iconv cmake ninja)
[ "$heaptrack" = 1 ] && needed+=(heaptrack heaptrack_print)
for tool in "${needed[@]}"; do
  command -v "$tool" >/dev/null || { echo "memory-desktop: $tool is missing" >&2; exit 1; }
done

. "$root/scripts/bench-processes.sh"
make_work memory

if [ "$build_it" = 1 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWISPLET_BENCH=ON \
    -DWISPLET_TESTS=OFF >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; exit 1; }
  ninja -C "$build" -j6 wisplet wisplet_make_frames wisplet_desktop_probe >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
fi
tools="$build/bench/desktop"
mkdir -p "$work/w5/bench"
"$tools/wisplet_make_frames" "$work/w5/bench" 128 51
printf '[Char]\r\nCount=5\r\n[Anim]\r\nMode=速い\r\n[Move]\r\nMode=跳ねる\r\n' |
  iconv -f UTF-8 -t CP932 >"$work/w5/bench/WISPLET.ini"
place_program "${program:-$build/program/wisplet}" "$work/w5"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# The process whose memory counts: the program itself, also when heaptrack started it.
program_pid() {
  local pid="$1" child
  if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = wisplet ]; then echo "$pid"; return; fi
  for child in $(pgrep -P "$pid" 2>/dev/null); do program_pid "$child" && return; done
  return 1
}

report() {  # report PID MOMENT
  local pid="$1"
  echo "-- $2"
  awk '/^(VmHWM|VmRSS|RssAnon|RssFile|RssShmem):/ { printf "  %-9s %7.1f MB\n", $1, $2 / 1024 }' \
    "/proc/$pid/status"
  awk '/^(Private_Dirty|Shared_Clean|Private_Clean|Anonymous):/ {
         printf "  smaps_rollup %-15s %7.1f MB\n", $1, $2 / 1024 }' "/proc/$pid/smaps_rollup"
  echo "  largest mappings by resident size (MB), summed per file:"
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anonymous]" }
       /^Rss:/ { rss[name] += $2 }
       END { for (n in rss) if (rss[n] >= 256) printf "    %7.2f  %s\n", rss[n] / 1024, n }' \
    "/proc/$pid/smaps" | sort -rn | head -n 14
}

visible() { DISPLAY="$display" xdotool search --onlyvisible --class wisplet 2>/dev/null | wc -l; }

# Opens the version dialog with the keyboard and closes it again: Down three times selects
# バージョン情報 (a key the menu misses leaves an item above it, whose submenu Return opens
# instead, never 終了 below it). Whether the dialog was seen.
version_dialog() {
  local before after
  before="$(visible)"
  DISPLAY="$display" xdotool mousemove 5 5 click 3
  sleep 0.6
  for _ in 1 2 3; do DISPLAY="$display" xdotool key Down; sleep 0.25; done
  DISPLAY="$display" xdotool key Return
  sleep 1.5
  after="$(visible)"
  DISPLAY="$display" xdotool key Return
  sleep 1
  if [ "$after" -eq $((before + 1)) ]; then return 0; fi
  DISPLAY="$display" xdotool key Escape key Escape
  return 1
}

# ---- memory by mapping, after 8 s, a menu and a version dialog
run_sequence() {  # run_sequence PREFIX_COMMAND...: the W5 program through the three moments
  start_xvfb
  (cd "$work/w5" && DISPLAY="$display" exec "$@" ./wisplet) >"$work/program.out" 2>&1 &
  local launcher=$! pid=""
  pids+=("$launcher")
  sleep 8
  pid="$(program_pid "$launcher")" || { echo "memory-desktop: the program did not run" >&2;
                                        cat "$work/program.out" >&2; exit 1; }
  report "$pid" "W5 after 8 s"
  DISPLAY="$display" "$tools/wisplet_desktop_probe" menu >/dev/null ||
    echo "memory-desktop: no menu was seen"
  sleep 1
  report "$pid" "W5 after one menu"
  version_dialog || echo "memory-desktop: the version dialog was not seen"
  report "$pid" "W5 after one menu and one version dialog"
  stop "$launcher"
  stop "$xvfb_pid"
}
echo "memory-desktop: W5 under Xvfb 1280x800x24, $(basename "$build") Release build"
run_sequence env

if [ "$heaptrack" = 1 ]; then
  echo
  echo "---- heaptrack, the same sequence"
  run_sequence heaptrack -o "$work/heaptrack"
  data="$(ls "$work"/heaptrack*.zst "$work"/heaptrack*.gz 2>/dev/null | head -n1 || true)"
  if [ -n "$data" ]; then
    heaptrack_print --print-peaks 1 --print-allocators 0 --print-leaks 0 --print-temporary 0 \
      --peak-limit 8 "$data" >"$work/heaptrack.txt" 2>&1 || true
    # Each peak consumer and the function that asked.
    awk '/^PEAK MEMORY CONSUMERS/ { on = 1; next } /^[A-Z ]+$/ && on { on = 0 }
         on && /peak memory consumed over/ { print "  " $0; getline; print "      " $0 }' \
      "$work/heaptrack.txt" | head -n 16
    grep -E '^(peak heap memory consumption|peak RSS)' "$work/heaptrack.txt" | sort -u
  else
    echo "memory-desktop: heaptrack wrote no data"
  fi
fi

# ---- the first menu: from the right press to the menu's window
echo
echo "---- right press on the badge to the menu's window, $starts fresh starts"
for _ in $(seq "$starts"); do
  start_xvfb
  (cd "$work/w5" && DISPLAY="$display" exec ./wisplet) >"$work/program.out" 2>&1 &
  launcher=$!
  pids+=("$launcher")
  sleep 3
  first="$(DISPLAY="$display" "$tools/wisplet_desktop_probe" menu)" || first="n/a n/a"
  sleep 0.5
  second="$(DISPLAY="$display" "$tools/wisplet_desktop_probe" menu)" || second="n/a n/a"
  echo "$first $second" | tee -a "$work/menu.txt" |
    awk '{ printf "  first menu %6s ms (press sent within %s ms)   second menu %6s ms (within %s ms)\n",
                  $1, $2, $3, $4 }'
  stop "$launcher"
  stop "$xvfb_pid"
done
median() {
  awk -v c="$1" '$c != "n/a" { print $c }' "$work/menu.txt" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2];
                              else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "medians: first menu $(median 1) ms, second menu $(median 3) ms, from xdotool's start;" \
     "the press went out within $(median 2) ms of it"
