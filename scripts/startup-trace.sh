#!/usr/bin/env bash
# Where the program's start-up time goes: one start under a fresh Xvfb, timed by the benchmark's
# probe (launch to the first character shown), with uprobes on the program's own phases and
# the kernel's record of its system calls, so that nothing in the program is changed for it.
# Each start of the program alternates with one of the benchmark's start-up reference (plain xcb
# and GdkPixbuf doing the least for the same first character), traced the same way, so that the
# gap to the floor shows phase by phase.
#
#   scripts/startup-trace.sh [--runs N] [--side N] [--frames N] [--compositor] [--no-reference]
#                            PROGRAM
#     PROGRAM       the built program (build-bench/program/wisplet); copied into a scratch
#                   program folder with one character of N frames of side x side (51, 256); the
#                   reference is the same build's bench/desktop/wisplet_startup_reference
#     --runs N      starts of each to trace (5); the phases are printed for each, then their
#                   medians and the program's less the reference's
#     --compositor  runs xcompmgr first, so that the program draws with alpha (the program
#                   alone: the reference draws without)
#     --no-reference  the program alone
# Needs root (uprobes through perf probe) and perf. Prints, in milliseconds since the exec: the
# end of dynamic linking (main), the connection made, the start-up proper (frmWork_Load; the
# reference's LoadFrames), the first and last frame decoded, the spawner, the event loop
# entered, and the probe's figure; then the time inside decoding, scanning and uploading summed
# over the frames, the bytes and calls written to the X socket, the page faults and the time
# asleep while the frames load.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=5 side=256 frames=51 compositor=0 with_reference=1
while [ $# -gt 1 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --side) side="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --compositor) compositor=1; with_reference=0; shift ;;
    --no-reference) with_reference=0; shift ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "usage: $0 [--runs N] [--side N] [--frames N] [--compositor] [--no-reference] PROGRAM" >&2; exit 2; }
program="$(readlink -f "$1")"
tools="$(dirname "$(dirname "$program")")/bench/desktop"
needed=(perf Xvfb nm "$tools/wisplet_desktop_probe" "$tools/wisplet_make_frames")
[ "$with_reference" = 1 ] && needed+=("$tools/wisplet_startup_reference")
for tool in "${needed[@]}"; do
  command -v "$tool" >/dev/null || { echo "startup-trace: $tool is missing" >&2; exit 1; }
done
[ "$compositor" = 0 ] || command -v xcompmgr >/dev/null || { echo "startup-trace: xcompmgr is missing" >&2; exit 1; }

keep=0
. "$root/scripts/bench-processes.sh"
make_work startup-trace
mkdir -p "$work/folder/bench"
"$tools/wisplet_make_frames" "$work/folder/bench" "$side" "$frames"
printf '[Char]\r\nCount=5\r\n[Anim]\r\nMode=速い\r\n[Move]\r\nMode=跳ねる\r\n' |
  iconv -f UTF-8 -t CP932 >"$work/folder/bench/WISPLET.ini"
cp "$program" "$work/folder/wisplet"
subject="$work/folder/wisplet"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# The probes: a label, the demangled name (a prefix of nm -C's), and whether its return is
# timed too. Only names that exist in the executable are probed. The reference's phases under
# the program's labels: its connection, its frames (file to words, outline, upload), its windows.
program_probes=(
  "main|main|"
  "connect|wisplet::platform::x11::X11Platform::X11Platform(|ret"
  "frmload|wisplet::frmWork_Load(|"
  "decode|wisplet::host::DecodePictureFile(|ret"
  "scan|wisplet::ScanFrame(|ret"
  "upload|wisplet::platform::x11::X11Picture::X11Picture(|ret"
  "spawn|wisplet::SpawnCharacters(|ret"
  "loop|wisplet::platform::x11::X11Platform::RunEventLoop(|"
)
reference_class="wisplet::bench::(anonymous namespace)::StartupReference::"
reference_probes=(
  "main|main|"
  "connect|${reference_class}Open(|ret"
  "frmload|${reference_class}LoadFrames(|"
  "decode|${reference_class}Decode(|ret"
  "scan|wisplet::bench::(anonymous namespace)::ShapeOf(|ret"
  "upload|${reference_class}Upload(|ret"
  "spawn|${reference_class}Spawn(|ret"
  "loop|${reference_class}Wait(|"
)
groups=(wisplet_startup wisplet_startref)
cleanup_probes() { local g; for g in "${groups[@]}"; do perf probe -q -d "$g:*" 2>/dev/null || true; done; }
cleanup_probes
trap 'cleanup_probes; stop_all; rm -rf "$work"' EXIT
kernel_events=(-e sched:sched_process_exec -e syscalls:sys_enter_writev -e syscalls:sys_exit_writev
               -e exceptions:page_fault_user -e exceptions:page_fault_kernel -e sched:sched_switch)
# add_probes GROUP PREFIX EXECUTABLE PROBE...: sets up the uprobes, named PREFIX + label (perf
# takes a name once over all groups); the events to record in "events".
add_probes() {
  local group="$1" prefix="$2" executable="$3" p label name ret address symbols
  shift 3
  events=("${kernel_events[@]}")
  symbols="$(nm -C --defined-only "$executable")"
  for p in "$@"; do
    IFS='|' read -r label name ret <<<"$p"
    address="$(awk -v n="$name" '$2 ~ /^[Tt]$/ { s = $0; sub(/^[^ ]+ [^ ]+ /, "", s);
               if (index(s, n) == 1 && s !~ /\.cold$/) { print $1; exit } }' <<<"$symbols")"
    [ -n "$address" ] || { echo "startup-trace: no $name in $executable" >&2; continue; }
    perf probe -q -x "$executable" -a "$group:$prefix$label=0x$address" >/dev/null
    events+=(-e "$group:$prefix$label")
    if [ -n "$ret" ]; then
      perf probe -q -x "$executable" -a "$group:$prefix$label=0x$address%return" >/dev/null
      events+=(-e "$group:$prefix${label}__return")
    fi
  done
}
add_probes wisplet_startup "" "$subject" "${program_probes[@]}"
program_events=("${events[@]}")
reference_exe="$(readlink -f "$tools/wisplet_startup_reference")"
if [ "$with_reference" = 1 ]; then
  add_probes wisplet_startref ref_ "$reference_exe" "${reference_probes[@]}"
  reference_events=("${events[@]}")
fi

one_run() {  # program|reference: prints one line of phases
  local who="$1" executable="$subject" comm=wisplet probe_args=() recorded=("${program_events[@]}")
  if [ "$who" = reference ]; then
    # The kernel keeps 15 characters of a command's name.
    executable="$reference_exe" comm="$(basename "$reference_exe" | cut -c1-15)"
    probe_args=(--class wisplet_reference)
    recorded=("${reference_events[@]}")
  fi
  start_xvfb
  local cpid=""
  if [ "$compositor" = 1 ]; then
    DISPLAY="$display" xcompmgr >/dev/null 2>&1 &
    cpid=$!
    pids+=("$cpid")
    sleep 0.5
  fi
  rm -f "$work/perf.data"
  local ms
  # The probe's own figure counts from before its fork, which perf makes slower; the phases
  # count from the exec, and so does "shown" here: both on CLOCK_MONOTONIC.
  ms="$(DISPLAY="$display" perf record -q -k CLOCK_MONOTONIC -o "$work/perf.data" "${recorded[@]}" -- \
          "$tools/wisplet_desktop_probe" startup "${probe_args[@]}" --clock --timeout-ms 20000 -- \
          "$executable" "${arguments[@]}" 2>"$work/probe.err")" ||
    { echo "startup-trace: start-up not seen: $(cat "$work/probe.err")" >&2; return 1; }
  [ -n "$cpid" ] && stop "$cpid"
  stop "$xvfb_pid"
  perf script -i "$work/perf.data" -F comm,tid,time,event,trace 2>/dev/null |
    awk -v shownAt="${ms#* }" -v comm="$comm" -v who="$who" '
      function hex(s,   v, i, d) {
        v = 0; s = tolower(substr(s, 3))
        for (i = 1; i <= length(s); i++) { d = index("0123456789abcdef", substr(s, i, 1)) - 1; v = v * 16 + d }
        return v
      }
      # Asleep during the frames: from its switch away to its next event (the kernel records
      # events of the traced task only, so its switch back in is not seen).
      $1 != comm { next }
      out > 0 { if (("frmload" in first) && !("spawn" in first)) away += ($3 - out) * 1000; out = 0 }
      /sched_switch/ { if ($0 ~ /prev_state=S/) out = $3 + 0; next }
      { t = $3 + 0; sub(/:$/, "", $3); ev = $4; sub(/:$/, "", ev); sub(/^.*:/, "", ev); sub(/^ref_/, "", ev) }
      ev == "sched_process_exec" { exec = t; next }
      exec == 0 { next }
      ev == "sys_enter_writev" { writes++; next }
      ev ~ /^page_fault/ { if (!("main" in first)) faults0++; else if (!("frmload" in first)) faults1++;
                           else if (!("spawn" in first)) faults2++; else if (!("loop" in first)) faults3++; next }
      ev == "sys_exit_writev" { for (i = 5; i <= NF; i++) if ($i ~ /^0x/) bytes += hex($i); next }
      { ms = (t - exec) * 1000 }
      ev ~ /__return$/ { base = ev; sub(/__return$/, "", base); inside[base] += ms - open[base]; last[base] = ms; next }
      { if (!(ev in first)) first[ev] = ms; open[ev] = ms; count[ev]++ }
      END {
        printf "%-9s main %.1f connect %.1f connected %.1f frmload %.1f decode1 %.1f decoded %.1f spawn %.1f spawned %.1f loop %.1f shown %.1f | decoding %.1f scan %.1f upload %.1f frames %d | writev %d MB %.1f | faults link %d before %d frames %d after %d | waiting-in-frames %.1f\n",
          who, first["main"], first["connect"], last["connect"], first["frmload"], first["decode"], last["decode"],
          first["spawn"], last["spawn"], first["loop"], shownAt - exec * 1000, inside["decode"], inside["scan"], inside["upload"],
          count["decode"], writes, bytes / 1048576, faults0, faults1, faults2, faults3, away
      }'
}

subjects=(program)
[ "$with_reference" = 1 ] && subjects+=(reference)
echo "startup-trace: $runs starts$([ "$with_reference" = 1 ] && echo " of each, alternating"), $frames frames of $side x $side, ms since the exec$([ "$compositor" = 1 ] && echo ", under xcompmgr")"
for _ in $(seq "$runs"); do
  for who in "${subjects[@]}"; do
    case "$who" in
      program) arguments=() ;;
      reference) arguments=("$work/folder/bench") ;;
    esac
    one_run "$who" | tee -a "$work/runs.txt"
  done
done
echo "medians:"
# Each subject's median of every figure; then the program's less the reference's.
awk '{ who = $1; runs[who]++; r = runs[who]
       for (i = 2; i <= NF; i++) if ($i ~ /^[0-9.]+$/) { v[who, i, r] = $i; name[i] = $(i - 1) }; n = NF }
     function median(who, i,   a, r, k, t, m) {
       m = runs[who]
       for (r = 1; r <= m; r++) a[r] = v[who, i, r]
       for (r = 2; r <= m; r++) for (k = r; k > 1 && a[k - 1] + 0 > a[k] + 0; k--) { t = a[k]; a[k] = a[k - 1]; a[k - 1] = t }
       return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
     }
     END { for (who in runs) order[who == "program" ? 1 : 2] = who
           for (o = 1; o <= 2; o++) if (o in order) {
             printf "%-9s ", order[o]
             for (i = 2; i <= n; i++) if (i in name) printf "%s %s ", name[i], median(order[o], i)
             print "" }
           if (2 in order) {
             printf "%-9s ", "gap"
             for (i = 2; i <= n; i++) if (i in name) printf "%s %.1f ", name[i], median("program", i) - median("reference", i)
             print "" } }' "$work/runs.txt"
