#!/usr/bin/env bash
# Where the program's start-up time goes: one start under a fresh Xvfb, timed by the benchmark's
# probe (launch to the first character shown), with uprobes on the program's own phases and
# the kernel's record of its system calls, so that nothing in the program is changed for it.
#
#   scripts/startup-trace.sh [--runs N] [--side N] [--frames N] [--compositor] PROGRAM
#     PROGRAM       the built program (build-bench/program/wisplet); copied into a scratch
#                   program folder with one character of N frames of side x side (51, 256)
#     --runs N      starts to trace (5); the phases are printed for each, then their medians
#     --compositor  runs xcompmgr first, so that the program draws with alpha
# Needs root (uprobes through perf probe) and perf. Prints, in milliseconds since the exec: the
# end of dynamic linking (main), the connection made, the start-up proper (frmWork_Load), the
# first and last frame decoded, the spawner, the event loop entered, and the probe's figure;
# then the time inside decoding, scanning and uploading summed over the frames, and the bytes
# and calls written to the X socket.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=5 side=256 frames=51 compositor=0
while [ $# -gt 1 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --side) side="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --compositor) compositor=1; shift ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "usage: $0 [--runs N] [--side N] [--frames N] [--compositor] PROGRAM" >&2; exit 2; }
program="$(readlink -f "$1")"
tools="$(dirname "$(dirname "$program")")/bench/desktop"
for tool in perf Xvfb nm "$tools/wisplet_desktop_probe" "$tools/wisplet_make_frames"; do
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
# timed too. Only names that exist in this build are probed.
probes=(
  "main|main|"
  "connect|wisplet::platform::x11::X11Platform::X11Platform(|ret"
  "frmload|wisplet::frmWork_Load(|"
  "decode|wisplet::host::DecodePictureFile(|ret"
  "scan|wisplet::ScanFrame(|ret"
  "upload|wisplet::platform::x11::X11Picture::X11Picture(|ret"
  "spawn|wisplet::SpawnCharacters(|ret"
  "loop|wisplet::platform::x11::X11Platform::RunEventLoop(|"
)
group=wisplet_startup
perf probe -q -d "$group:*" 2>/dev/null || true
cleanup_probes() { perf probe -q -d "$group:*" 2>/dev/null || true; }
trap 'cleanup_probes; stop_all; rm -rf "$work"' EXIT
events=(-e sched:sched_process_exec -e syscalls:sys_enter_writev -e syscalls:sys_exit_writev
        -e exceptions:page_fault_user -e exceptions:page_fault_kernel -e sched:sched_switch)
symbols="$(nm -C --defined-only "$subject")"
for p in "${probes[@]}"; do
  IFS='|' read -r label name ret <<<"$p"
  address="$(awk -v n="$name" '$2 ~ /^[Tt]$/ { s = $0; sub(/^[^ ]+ [^ ]+ /, "", s);
             if (index(s, n) == 1 && s !~ /\.cold$/) { print $1; exit } }' <<<"$symbols")"
  [ -n "$address" ] || { echo "startup-trace: no $name in $subject" >&2; continue; }
  perf probe -q -x "$subject" -a "$group:$label=0x$address" >/dev/null
  events+=(-e "$group:$label")
  if [ -n "$ret" ]; then
    perf probe -q -x "$subject" -a "$group:$label=0x$address%return" >/dev/null
    events+=(-e "$group:${label}__return")
  fi
done

one_run() {  # prints one line of phases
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
  ms="$(DISPLAY="$display" perf record -q -k CLOCK_MONOTONIC -o "$work/perf.data" "${events[@]}" -- \
          "$tools/wisplet_desktop_probe" startup --clock --timeout-ms 20000 -- "$subject" 2>"$work/probe.err")" ||
    { echo "startup-trace: start-up not seen: $(cat "$work/probe.err")" >&2; return 1; }
  [ -n "$cpid" ] && stop "$cpid"
  stop "$xvfb_pid"
  perf script -i "$work/perf.data" -F comm,tid,time,event,trace 2>/dev/null |
    awk -v shownAt="${ms#* }" '
      function hex(s,   v, i, d) {
        v = 0; s = tolower(substr(s, 3))
        for (i = 1; i <= length(s); i++) { d = index("0123456789abcdef", substr(s, i, 1)) - 1; v = v * 16 + d }
        return v
      }
      # Asleep during the frames: from its switch away to its next event (the kernel records
      # events of the traced task only, so its switch back in is not seen).
      $1 != "wisplet" { next }
      out > 0 { if (("frmload" in first) && !("spawn" in first)) away += ($3 - out) * 1000; out = 0 }
      /sched_switch/ { if ($0 ~ /prev_state=S/) out = $3 + 0; next }
      $1 != "wisplet" { next }
      { t = $3 + 0; sub(/:$/, "", $3); ev = $4; sub(/:$/, "", ev); sub(/^.*:/, "", ev) }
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
        printf "main %.1f connect %.1f connected %.1f frmload %.1f decode1 %.1f decoded %.1f spawn %.1f spawned %.1f loop %.1f shown %.1f | decoding %.1f scan %.1f upload %.1f frames %d | writev %d MB %.1f | faults link %d before %d frames %d after %d | waiting-in-frames %.1f\n",
          first["main"], first["connect"], last["connect"], first["frmload"], first["decode"], last["decode"],
          first["spawn"], last["spawn"], first["loop"], shownAt - exec * 1000, inside["decode"], inside["scan"], inside["upload"],
          count["decode"], writes, bytes / 1048576, faults0, faults1, faults2, faults3, away
      }'
}

echo "startup-trace: $runs starts, $frames frames of $side x $side, ms since the exec$([ "$compositor" = 1 ] && echo ", under xcompmgr")"
for _ in $(seq "$runs"); do one_run | tee -a "$work/runs.txt"; done
echo "medians:"
awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^[0-9.]+$/) { v[i, NR] = $i; name[i] = $(i - 1) }; n = NF }
     END { for (i = 1; i <= n; i++) if (i in name) {
             for (r = 1; r <= NR; r++) a[r] = v[i, r]
             for (r = 2; r <= NR; r++) for (k = r; k > 1 && a[k - 1] + 0 > a[k] + 0; k--) { t = a[k]; a[k] = a[k - 1]; a[k - 1] = t }
             printf "%s %s ", name[i], (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }
           print "" }' "$work/runs.txt"
