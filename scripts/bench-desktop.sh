#!/usr/bin/env bash
# The desktop benchmark: CPU time of the program and of the X server, and the program's peak RSS,
# for five bouncing characters of 51 frames of 128 x 128 ("速い", "跳ねる"), beside a plain-xcb
# reference doing the same requests and beside xpenguins; and the start-up time with 256 x 256
# frames, beside a plain xcb + GdkPixbuf reference that does the least for the same first
# character (decodes, scans and uploads every frame, then maps the five shaped windows), timed by
# the same probe. Each measurement under a fresh Xvfb; subjects alternate; medians are reported.
#
#   scripts/bench-desktop.sh [--rounds N] [--seconds S] [--warmup S] [--scale N] [--variants]
#                            [--compositor] [--sway [--quick]] [--compare FOLDER] [--no-build] [--keep]
#     --rounds N    alternations (3, 5 with --sway; at least 3 for the reported medians)
#     --seconds S   measured window of each run (60, 40 with --sway; at least 30)
#     --warmup S    seconds between launch and the measured window (6: past one animation
#                   cycle, when the program has uploaded every frame it shows lazily)
#     --sway        instead of the above: the same five characters under a fresh headless sway
#                   for each run (software rendering, one 1280x800 output, as user nobody when
#                   run as root), the native wayland backend against the X path through
#                   XWayland, alternating; the program's CPU, wake-ups and peak RSS, and sway's
#                   CPU with XWayland's added where the run started it
#     --quick       with --sway: 3 rounds of 10 s after 4 s, a check that it all runs
#     --scale N     the drawing scale of a high-DPI screen (1 to 4; 1): the program draws at N
#                   ("Scale=N" in its settings file), the reference draws the same way
#     --compositor  runs xcompmgr on every Xvfb, so that the program draws in the 32-bit visual
#                   with alpha; the reference then does the same (--argb), and xcompmgr's own CPU
#                   is reported beside
#     --variants    also measure the reference with the program's other choices (mask shapes,
#                   split moves, root events, one wake-up per character step), to tell which
#                   one costs what
#     --compare FOLDER
#                   also measures a second build of the program, FOLDER being a build folder
#                   with its program folder (FOLDER/program/wisplet, as build-bench holds), in the
#                   same rounds under the same kind of fresh Xvfb, the two programs in both orders
#                   by turns; its medians and its ratios to the reference are printed beside the
#                   first's, and the first's figures over the second's
#     --no-build    use what is built in build-bench
#     --keep        leave the work folder (frames, settings, raw figures) in place
# Environment: WISPLET_BENCH_BUILD (the build folder, default <repo>/build-bench).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WISPLET_BENCH_BUILD:-$root/build-bench}"
rounds="" seconds="" warmup="" scale=1 variants=0 build_it=1 keep=0 compositor=0 sway=0 quick=0
second_build=""
# The two runs of --sway, as commands in the program folder: the native wayland backend and the
# X path through XWayland. The first word of each is an executable of the build's program folder.
native_command="wisplet --backend wayland"
x_command="wisplet --backend x11"
while [ $# -gt 0 ]; do
  case "$1" in
    --sway) sway=1; shift ;;
    --quick) quick=1; shift ;;
    --rounds) rounds="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --scale) scale="$2"; shift 2 ;;
    --variants) variants=1; shift ;;
    --compositor) compositor=1; shift ;;
    --compare) second_build="$2"; shift 2 ;;
    --no-build) build_it=0; shift ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--rounds N] [--seconds S] [--warmup S] [--scale N] [--variants] [--compositor] [--sway [--quick]] [--compare FOLDER] [--no-build] [--keep]" >&2
       exit 2 ;;
  esac
done
if [ "$sway" = 1 ] && [ $((compositor + variants)) != 0 ]; then
  echo "bench-desktop: --sway measures the program alone, without --compositor or --variants" >&2; exit 2
fi
if [ "$quick" = 1 ] && [ "$sway" = 0 ]; then echo "bench-desktop: --quick goes with --sway" >&2; exit 2; fi
if [ -n "$second_build" ]; then
  if [ "$sway" = 1 ]; then echo "bench-desktop: --compare goes with the Xvfb runs, not --sway" >&2; exit 2; fi
  second_program="$(cd "$second_build" 2>/dev/null && pwd)/program/wisplet" ||
    { echo "bench-desktop: --compare: no folder $second_build" >&2; exit 2; }
  [ -x "$second_program" ] || { echo "bench-desktop: --compare: $second_program is not built" >&2; exit 2; }
fi
if [ "$quick" = 1 ]; then
  : "${rounds:=3}" "${seconds:=10}" "${warmup:=4}"
elif [ "$sway" = 1 ]; then
  : "${rounds:=5}" "${seconds:=40}"
fi
: "${rounds:=3}" "${seconds:=60}" "${warmup:=6}"
case "$scale" in
  1|2|3|4) ;;
  *) echo "bench-desktop: --scale takes 1 to 4" >&2; exit 2 ;;
esac
handle_side=$((16 * scale))

argb_option=()
tools_needed=(Xvfb xpenguins iconv cmake ninja)
[ "$sway" = 1 ] && tools_needed=(sway Xwayland iconv cmake ninja)
[ "$sway" = 1 ] && [ "$(id -u)" = 0 ] && tools_needed+=(setpriv)
if [ "$compositor" = 1 ]; then
  argb_option=(--argb)
  tools_needed+=(xcompmgr)
fi
for tool in "${tools_needed[@]}"; do
  command -v "$tool" >/dev/null || { echo "bench-desktop: $tool is missing" >&2; exit 1; }
done

. "$root/scripts/bench-processes.sh"
. "$root/scripts/bench-sway.sh"
make_work bench

# ---- build
# The executables the program's runs need, from the build's program folder.
program_targets=(wisplet)
backend_option=()
if [ "$sway" = 1 ]; then
  # One executable holds both backends (the default on Linux); named for a machine's older cache.
  backend_option=(-DWISPLET_DESKTOP_BACKEND=x11+wayland)
fi
if [ "$build_it" = 1 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWISPLET_BENCH=ON \
    -DWISPLET_TESTS=OFF "${backend_option[@]}" >"$work/cmake.log" 2>&1 ||
    { cat "$work/cmake.log" >&2; exit 1; }
  ninja -C "$build" -j6 wisplet_make_frames wisplet_x11_reference wisplet_startup_reference \
    wisplet_desktop_probe \
    >"$work/build-tools.log" 2>&1 || { cat "$work/build-tools.log" >&2; exit 1; }
  # The program may not build while its backend is being written; the rest is measured anyway.
  ninja -C "$build" -j6 $(printf '%s\n' "${program_targets[@]}" | sort -u) >"$work/build-program.log" 2>&1 ||
    echo "bench-desktop: the program did not build (see $work/build-program.log); measuring the rest"
fi
tools="$build/bench/desktop"
program="$build/program/wisplet"
have_program=1
for target in "${program_targets[@]}"; do [ -x "$build/program/$target" ] || have_program=0; done
if [ "$sway" = 1 ] && [ "$have_program" = 0 ]; then
  echo "bench-desktop: --sway needs ${program_targets[*]} in $build/program" >&2; exit 1
fi

# ---- workloads: a program folder with one character subfolder each
settings() {  # writes the character settings file in code page 932, as the program reads it
  printf '[Char]\r\nCount=5\r\n[Anim]\r\nMode=速い\r\n[Move]\r\nMode=跳ねる\r\n' |
    iconv -f UTF-8 -t CP932 >"$1/WISPLET.ini"
}
for load in w5:128 startup:256; do
  name="${load%%:*}" side="${load##*:}"
  mkdir -p "$work/$name/bench"
  "$tools/wisplet_make_frames" "$work/$name/bench" "$side" 51
  settings "$work/$name/bench"
  # The executable alone in the folder is a whole program: its folder is the program folder.
  [ "$have_program" = 1 ] && place_program "$program" "$work/$name"
  [ "$scale" != 1 ] && printf '[Setting]\r\nScale=%s\r\n' "$scale" >"$work/$name/WISPLET.ini"
done
# The second build gets a program folder of its own, with the same characters and settings.
if [ -n "$second_build" ]; then
  mkdir -p "$work/second"
  cp -r "$work/w5/bench" "$work/second/"
  [ -f "$work/w5/WISPLET.ini" ] && cp "$work/w5/WISPLET.ini" "$work/second/"
  place_program "$second_program" "$work/second"
fi
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

clk_tck="$(getconf CLK_TCK)"

cpu_ticks() {  # utime + stime of a process, in clock ticks (fields 14 and 15 after the name)
  local stat
  stat="$(cat "/proc/$1/stat")" || return 1
  stat="${stat##*) }"
  # shellcheck disable=SC2086
  set -- $stat
  echo $(( ${12} + ${13} ))
}

# The same from the scheduler, in nanoseconds, summed over the process's threads: utime and
# stime come in 10 ms ticks, too coarse for a program that uses a few ticks a second.
cpu_ns() {
  local total=0 task ns
  for task in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$task" 2>/dev/null || continue
    total=$((total + ns))
  done
  echo "$total"
}

now_ns() { date +%s%N; }

# A fresh Xvfb, with xcompmgr on it in --compositor mode (its pid in compositor_pid, else
# empty), owning the compositing selection before the subject starts.
start_display() {
  start_xvfb
  compositor_pid=""
  [ "$compositor" = 1 ] || return 0
  DISPLAY="$display" xcompmgr >"$work/xcompmgr.log" 2>&1 &
  compositor_pid=$!
  pids+=("$compositor_pid")
  for _ in $(seq 100); do
    if [ "$have_program" = 1 ]; then
      DISPLAY="$display" "$program" --diagnose 2>/dev/null | grep -q '^compositing: on' && return 0
    fi
    sleep 0.05
  done
}
stop_display() {
  [ -n "$compositor_pid" ] && stop "$compositor_pid"
  stop "$xvfb_pid"
}

# How often the main thread went to sleep and woke again: its voluntary context switches.
wakeups() { awk '/^voluntary_ctxt_switches:/ {print $2}' "/proc/$1/task/$1/status"; }

# warmed_up NAME PID: waits out the warm-up; false, with the run's output, where it ended meanwhile.
warmed_up() {
  sleep "$warmup"
  kill -0 "$2" 2>/dev/null && return 0
  echo "bench-desktop: $1 ended during the warm-up:" >&2
  cat "$work/$1.out" >&2
  return 1
}

# measure NAME COMMAND... : one run; appends "cpu% xcpu% rssMB cpu%(ns) xcpu%(ns) wakeups/s
# xrssMB ccpu%(ns)" to $work/NAME.txt (xrssMB: the X server's peak RSS, its pixmaps included;
# ccpu: the compositor's CPU, 0 without one)
measure() {
  local name="$1"; shift
  start_display
  DISPLAY="$display" "$@" >"$work/$name.out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  if ! warmed_up "$name" "$pid"; then
    stop_display
    return 1
  fi
  local p0 x0 pn0 xn0 cn0 t0 w0 p1 x1 pn1 xn1 cn1 t1 w1 hwm xhwm
  p0="$(cpu_ticks "$pid")" x0="$(cpu_ticks "$xvfb_pid")" w0="$(wakeups "$pid")"
  pn0="$(cpu_ns "$pid")" xn0="$(cpu_ns "$xvfb_pid")" t0="$(now_ns)" cn0=0
  [ -n "$compositor_pid" ] && cn0="$(cpu_ns "$compositor_pid")"
  sleep "$seconds"
  p1="$(cpu_ticks "$pid")" x1="$(cpu_ticks "$xvfb_pid")" w1="$(wakeups "$pid")"
  pn1="$(cpu_ns "$pid")" xn1="$(cpu_ns "$xvfb_pid")" t1="$(now_ns)" cn1=0
  [ -n "$compositor_pid" ] && cn1="$(cpu_ns "$compositor_pid")"
  hwm="$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")"
  xhwm="$(awk '/^VmHWM:/ {print $2}' "/proc/$xvfb_pid/status")"
  stop "$pid"
  stop_display
  awk -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v ns="$((t1 - t0))" -v hz="$clk_tck" \
      -v kb="$hwm" -v pn="$((pn1 - pn0))" -v xn="$((xn1 - xn0))" -v w="$((w1 - w0))" \
      -v xkb="$xhwm" -v cn="$((cn1 - cn0))" 'BEGIN { s = ns / 1e9;
        printf "%.3f %.3f %.1f %.3f %.3f %.1f %.1f %.3f\n", 100 * p / hz / s, 100 * x / hz / s, kb / 1024,
               100 * pn / ns, 100 * xn / ns, w / s, xkb / 1024, 100 * cn / ns }' >>"$work/$name.txt"
  printf '  %-22s CPU %6s %%  X server %6s %%  peak RSS %6s MB  (scheduler: %6s %%, %6s %%)  wake-ups %6s/s  X server peak RSS %6s MB  compositor %6s %%\n' \
    "$name" $(tail -n1 "$work/$name.txt")
}

# startup [reference]: one start-up time in ms of the program, appended to $work/startup.txt,
# or of the start-up reference, appended to $work/startup-reference.txt.
startup() {
  local name=startup label=start-up probe_args=(--handle-side "$handle_side") command=("$work/startup/wisplet")
  if [ "${1:-}" = reference ]; then
    name=startup-reference label="start-up reference" probe_args=(--class wisplet_reference)
    command=("$tools/wisplet_startup_reference" "$work/startup/bench")
  fi
  start_display
  local ms
  if ms="$(DISPLAY="$display" "$tools/wisplet_desktop_probe" startup "${probe_args[@]}" \
             --timeout-ms 20000 -- "${command[@]}" 2>"$work/$name.err")"; then
    echo "$ms" >>"$work/$name.txt"
    printf '  %-22s %s ms\n' "$label" "$ms"
  else
    echo "bench-desktop: $label not seen: $(cat "$work/$name.err")" >&2
  fi
  stop_display
}
# The reference draws at scale 1 without alpha: beside the program only where it draws so too.
startup_reference=0
[ "$scale" = 1 ] && [ "$compositor" = 0 ] && startup_reference=1

median() {  # median of column $2 of file $1
  [ -s "$1" ] || { echo "n/a"; return; }
  awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{ v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "n/a" || b == "n/a" || b == 0) print "n/a"; else printf "%.2f\n", a / b }'; }
verdict() {  # value, limit
  awk -v v="$1" -v l="$2" 'BEGIN { if (v == "n/a") print "not measured"; else if (v + 0 <= l + 0) print "met"; else print "MISSED" }'
}

# ---- --sway: native against the X path, each round in both orders by turns
if [ "$sway" = 1 ]; then
  give_to_sway_user "$work"
  echo "bench-desktop: $rounds rounds of ${seconds} s (after ${warmup} s of warm-up), each under a fresh" \
       "headless sway 1280x800, pixman; native: $native_command, X path: $x_command"
  for round in $(seq "$rounds"); do
    echo "round $round"
    order=(native xpath)
    [ $((round % 2)) = 0 ] && order=(xpath native)
    for subject in "${order[@]}"; do
      # shellcheck disable=SC2086  # a command of words, as written above
      case "$subject" in
        native) measure_sway native "$work/w5/"$native_command ;;
        xpath) measure_sway xpath "$work/w5/"$x_command ;;
      esac
    done
  done
  sway_row() {
    printf '%-30s %8s %8s %10s %9s   %8s %10s %10s\n' "$1" "$(median "$work/$2.txt" 2)" \
      "$(median "$work/$2.txt" 3)" "$(median "$work/$2.txt" 4)" "$(median "$work/$2.txt" 1)" \
      "$(median "$work/$2.txt" 5)" "$(median "$work/$2.txt" 6)" "$(median "$work/$2.txt" 7)"
  }
  echo
  echo "Medians of $rounds runs, W5: 5 characters, 51 frames of 128 x 128, 80 ms steps, bounce, 50 ms ticks," \
       "drawn at scale $scale"
  echo "CPU from the scheduler (ns; the ticks of /proc/<pid>/stat beside); wake-ups: the main thread's"
  echo "voluntary context switches per second; sway's CPU, XWayland's (started by the X path), both"
  printf '%-30s %8s %8s %10s %9s   %8s %10s %10s\n' "" "CPU %" "wake/s" "peak RSS" "ticks %" \
    "sway %" "XWayland %" "together %"
  sway_row "native ($native_command)" native
  sway_row "X path ($x_command)" xpath
  echo
  for figure in "2:program CPU" "3:program wake-ups" "4:program peak RSS" "7:compositor CPU (+ XWayland)"; do
    column="${figure%%:*}"
    r="$(ratio "$(median "$work/native.txt" "$column")" "$(median "$work/xpath.txt" "$column")")"
    printf '%-52s %8s  %-8s %s\n' "native / X path, ${figure#*:}" "$r" "<= 1.1" "$(verdict "$r" 1.1)"
  done
  printf '%-52s %8s / %s\n' "peak RSS of sway, MB, native / X path" "$(median "$work/native.txt" 8)" \
    "$(median "$work/xpath.txt" 8)"
  printf '%-52s %8s\n' "peak RSS of XWayland on the X path, MB" "$(median "$work/xpath.txt" 9)"
  exit 0
fi

# The reference must show the very outlines the program shows: both read back from the server
# over more than one animation cycle (51 x 80 ms), as sets of distinct shapes.
check_shapes() {
  start_display
  DISPLAY="$display" "$work/w5/wisplet" >"$work/shapes-program.out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 2
  DISPLAY="$display" "$tools/wisplet_desktop_probe" shapes --handle-side "$handle_side" --seconds 6 \
    >"$work/shapes-program.txt"
  stop "$pid"
  DISPLAY="$display" "$tools/wisplet_x11_reference" "${argb_option[@]}" --scale "$scale" "$work/w5/bench" \
    >"$work/shapes-reference.out" 2>&1 &
  pid=$!
  pids+=("$pid")
  sleep 2
  DISPLAY="$display" "$tools/wisplet_desktop_probe" shapes --class wisplet_reference \
    --handle-side "$handle_side" --seconds 6 >"$work/shapes-reference.txt"
  stop "$pid"
  stop_display
  if cmp -s "$work/shapes-program.txt" "$work/shapes-reference.txt"; then
    echo "shapes: program and reference showed the same $(wc -l <"$work/shapes-reference.txt") outlines"
  else
    echo "bench-desktop: WARNING: the program showed $(wc -l <"$work/shapes-program.txt") outlines," \
         "the reference $(wc -l <"$work/shapes-reference.txt"), not the same set"
  fi
}
[ "$have_program" = 1 ] && check_shapes

subjects=()
[ "$have_program" = 1 ] && subjects+=(program)
[ -n "$second_build" ] && subjects+=(second)
subjects+=(reference xpenguins)
if [ "$variants" = 1 ]; then
  subjects+=(reference_mask reference_split reference_rootev reference_stagger reference_all)
fi
run_subject() {
  local ref="$tools/wisplet_x11_reference" folder="$work/w5/bench"
  case "$1" in
    program) measure program "$work/w5/wisplet" ;;
    second) measure second "$work/second/wisplet" ;;
    reference) measure reference "$ref" "${argb_option[@]}" --scale "$scale" "$folder" ;;
    xpenguins) measure xpenguins xpenguins -n 5 -m 50 ;;
    reference_mask) measure reference_mask "$ref" --scale "$scale" --shape=mask "$folder" ;;
    reference_split) measure reference_split "$ref" --scale "$scale" --split-move "$folder" ;;
    reference_rootev) measure reference_rootev "$ref" --scale "$scale" --root-events "$folder" ;;
    reference_stagger) measure reference_stagger "$ref" --scale "$scale" --stagger "$folder" ;;
    reference_all) measure reference_all "$ref" --scale "$scale" --shape=mask --split-move \
                     --root-events --stagger "$folder" ;;
  esac
}

echo "bench-desktop: $rounds rounds of ${seconds} s (after ${warmup} s of warm-up), each under a fresh Xvfb 1280x800x24$([ "$compositor" = 1 ] && echo " with xcompmgr")"
for round in $(seq "$rounds"); do
  echo "round $round"
  # The two builds of the program in both orders by turns, so that neither always goes first.
  ordered=("${subjects[@]}")
  if [ $((round % 2)) = 0 ] && [ "${subjects[0]}:${subjects[1]}" = program:second ]; then
    ordered=(second program "${subjects[@]:2}")
  fi
  for subject in "${ordered[@]}"; do run_subject "$subject"; done
  if [ "$have_program" = 1 ]; then
    # The program and its start-up reference, in both orders by turns.
    if [ "$startup_reference" = 1 ] && [ $((round % 2)) = 0 ]; then startup reference; fi
    startup
    if [ "$startup_reference" = 1 ] && [ $((round % 2)) = 1 ]; then startup reference; fi
  fi
done

# ---- the table
row() {
  printf '%-24s %8s %12s %12s   %8s %12s %12s   %12s %12s\n' "$1" "$(median "$work/$2.txt" 1)" \
    "$(median "$work/$2.txt" 2)" "$(median "$work/$2.txt" 3)" "$(median "$work/$2.txt" 4)" \
    "$(median "$work/$2.txt" 5)" "$(median "$work/$2.txt" 6)" "$(median "$work/$2.txt" 7)" \
    "$(median "$work/$2.txt" 8)"
}

echo
echo "Medians of $rounds runs, W5: 5 characters, 51 frames of 128 x 128, 80 ms steps, bounce, 50 ms ticks," \
     "drawn at scale $scale"
echo "CPU from /proc/<pid>/stat utime+stime; the next two columns from the scheduler (ns); wake-ups:"
echo "the main thread's voluntary context switches per second; then the X server's peak RSS and the"
echo "compositor's CPU (scheduler), 0 without --compositor"
printf '%-24s %8s %12s %12s   %8s %12s %12s   %12s %12s\n' "" "CPU %" "X server %" "peak RSS MB" "CPU %" \
  "X server %" "wake-ups/s" "X RSS MB" "xcompmgr %"
[ "$have_program" = 1 ] && row "program (wisplet)" program
[ -n "$second_build" ] && row "second build" second
row "reference (plain xcb)" reference
if [ "$variants" = 1 ]; then
  row "  ref. + mask shapes" reference_mask
  row "  ref. + split moves" reference_split
  row "  ref. + root events" reference_rootev
  row "  ref. + staggered steps" reference_stagger
  row "  ref. + all four" reference_all
fi
row "xpenguins -n 5 -m 50" xpenguins

if [ "$have_program" = 1 ]; then
  cpu_ratio="$(ratio "$(median "$work/program.txt" 1)" "$(median "$work/reference.txt" 1)")"
  x_ratio="$(ratio "$(median "$work/program.txt" 2)" "$(median "$work/reference.txt" 2)")"
  rss="$(median "$work/program.txt" 3)"
  start_ms="$(median "$work/startup.txt" 1)"
  cpu_ratio_ns="$(ratio "$(median "$work/program.txt" 4)" "$(median "$work/reference.txt" 4)")"
  x_ratio_ns="$(ratio "$(median "$work/program.txt" 5)" "$(median "$work/reference.txt" 5)")"
  wake_ratio="$(ratio "$(median "$work/program.txt" 6)" "$(median "$work/reference.txt" 6)")"
  echo
  printf '%-52s %8s  %-8s %s\n' "program CPU / reference CPU" "$cpu_ratio" "<= 1.3" "$(verdict "$cpu_ratio" 1.3)"
  printf '%-52s %8s  %-8s %s\n' "X server under program / under reference" "$x_ratio" "<= 1.2" "$(verdict "$x_ratio" 1.2)"
  printf '%-52s %8s\n' "  the same two from the scheduler's figures" "$cpu_ratio_ns, $x_ratio_ns"
  printf '%-52s %8s  %-8s %s\n' "program wake-ups / reference wake-ups" "$wake_ratio" "<= 1.1" "$(verdict "$wake_ratio" 1.1)"
  printf '%-52s %8s  %-8s %s\n' "program peak RSS, MB" "$rss" "<= 32" "$(verdict "$rss" 32)"
  printf '%-52s %8s  %-8s %s\n' "start-up to first character, ms (51 x 256 x 256)" "$start_ms" "<= 300" "$(verdict "$start_ms" 300)"
  if [ "$startup_reference" = 1 ]; then
    start_reference_ms="$(median "$work/startup-reference.txt" 1)"
    printf '%-52s %8s\n' "  the start-up reference (plain xcb + GdkPixbuf), ms" "$start_reference_ms"
    printf '%-52s %8s\n' "  program start-up / reference start-up" "$(ratio "$start_ms" "$start_reference_ms")"
  else
    printf '%-52s %8s\n' "  the start-up reference (plain xcb + GdkPixbuf), ms" "not measured (it draws at scale 1, without alpha)"
  fi
  printf '%-52s %8s\n' "X server peak RSS under the program, MB" "$(median "$work/program.txt" 7)"
  # What the server must hold at least: every frame as drawn, 32 bits a pixel.
  printf '%-52s %8s\n' "  the frames' pixels as drawn (51 x 128 x 128 x $scale^2 x 4 bytes), MB" \
    "$(awk -v s="$scale" 'BEGIN { printf "%.1f", 51 * 128 * 128 * s * s * 4 / 1048576 }')"
else
  echo
  echo "The program was not measured: $program is not built."
fi
if [ -n "$second_build" ]; then
  # The second build's ratios to the same reference beside the first's, and the first's figure
  # over the second's (from the medians themselves, not from the rounded ratios).
  echo
  echo "second build: $second_program"
  printf '%-50s %9s %9s %9s\n' "" "program" "second" "1st/2nd"
  for figure in "1:CPU / reference CPU" "2:X server under it / under reference" \
                "4:CPU / reference CPU, scheduler" "5:X server under it / under reference, scheduler" \
                "6:wake-ups / reference wake-ups"; do
    column="${figure%%:*}"
    reference_value="$(median "$work/reference.txt" "$column")"
    second_value="$(median "$work/second.txt" "$column")"
    first_value="n/a"
    [ "$have_program" = 1 ] && first_value="$(median "$work/program.txt" "$column")"
    printf '%-50s %9s %9s %9s\n' "${figure#*:}" "$(ratio "$first_value" "$reference_value")" \
      "$(ratio "$second_value" "$reference_value")" "$(ratio "$first_value" "$second_value")"
  done
fi
