# shellcheck shell=bash
# The desktop benchmark's sway mode: a fresh headless sway (software rendering, one output of
# 1280x800, XWayland started on demand) for each run, as a user other than root, since sway
# refuses root and XWayland admits only its own user's clients. Sourced by bench-desktop.sh,
# after bench-processes.sh: uses $work, pids and stop of the one, warmed_up, cpu_ticks, cpu_ns,
# now_ns and wakeups of the other.
#   sway_user_prefix     the command words that run what follows as the session's user
#   give_to_sway_user P  hands the files under P to that user
#   measure_sway NAME COMMAND...
#                        one run of COMMAND in a fresh sway; appends a line to $work/NAME.txt
sway_user_prefix=()
if [ "$(id -u)" = 0 ]; then
  sway_user_prefix=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
give_to_sway_user() {
  [ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$1"
  return 0
}

sway_runs=0
# Starts sway; sets sway_pid (remembered), sway_runtime, wayland_display and x_display.
start_sway() {
  sway_runs=$((sway_runs + 1))
  local session="$work/sway.$sway_runs"
  sway_runtime="$session/runtime"
  mkdir -p "$session/home" && mkdir -m 700 "$sway_runtime"
  # "xwayland enable" starts XWayland at the first X client, as a user's sway does: the
  # native runs have none.
  cat >"$session/sway.conf" <<EOF
xwayland enable
output HEADLESS-1 resolution 1280x800 position 0 0 bg #3A6EA5 solid_color
exec env > $session/env.part && mv $session/env.part $session/env
EOF
  give_to_sway_user "$session"
  "${sway_user_prefix[@]}" env -i PATH="$PATH" HOME="$session/home" XDG_RUNTIME_DIR="$sway_runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$session/sway.conf" >"$session/sway.log" 2>&1 &
  sway_pid=$!
  pids+=("$sway_pid")
  for _ in $(seq 200); do [ -s "$session/env" ] && break; sleep 0.05; done
  [ -s "$session/env" ] || { echo "bench-desktop: sway did not start:" >&2; cat "$session/sway.log" >&2; exit 1; }
  wayland_display="$(sed -n 's/^WAYLAND_DISPLAY=//p' "$session/env")"
  x_display="$(sed -n 's/^DISPLAY=//p' "$session/env")"
  sway_home="$session/home"
}

# The processes of the running session that sway did not keep as its children (XWayland,
# swaybg): those whose runtime folder is the session's.
session_processes() {
  local dir pid
  for dir in /proc/[0-9]*; do
    pid="${dir#/proc/}"
    [ "$pid" = "$sway_pid" ] && continue
    grep -qzx "XDG_RUNTIME_DIR=$sway_runtime" "$dir/environ" 2>/dev/null && echo "$pid"
  done
  return 0
}
xwayland_pid() {
  local pid
  for pid in $(session_processes); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xwayland ] && { echo "$pid"; return; }
  done
  return 0
}

stop_sway() {
  local pid
  stop "$sway_pid"
  # What sway started and left behind, each by its id.
  for pid in $(session_processes); do kill -TERM "$pid" 2>/dev/null || true; done
}

# measure_sway NAME COMMAND... : one run; appends "cpu%(ticks) cpu%(ns) wakeups/s rssMB
# sway%(ns) xwayland%(ns) compositor%(ns) swayRssMB xwaylandRssMB" to $work/NAME.txt. XWayland
# counts for the compositor where the run started it; a native run that starts it is reported.
measure_sway() {
  local name="$1"; shift
  start_sway
  "${sway_user_prefix[@]}" env -i PATH="$PATH" HOME="$sway_home" XDG_RUNTIME_DIR="$sway_runtime" \
    WAYLAND_DISPLAY="$wayland_display" DISPLAY="$x_display" LANG=C.UTF-8 \
    "$@" >"$work/$name.out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  if ! warmed_up "$name" "$pid"; then
    stop_sway
    return 1
  fi
  local xwl p0 pn0 w0 s0 x0=0 t0 p1 pn1 w1 s1 x1=0 t1 hwm shwm xhwm=0
  xwl="$(xwayland_pid)"
  p0="$(cpu_ticks "$pid")" pn0="$(cpu_ns "$pid")" w0="$(wakeups "$pid")" s0="$(cpu_ns "$sway_pid")"
  [ -n "$xwl" ] && x0="$(cpu_ns "$xwl")"
  t0="$(now_ns)"
  sleep "$seconds"
  p1="$(cpu_ticks "$pid")" pn1="$(cpu_ns "$pid")" w1="$(wakeups "$pid")" s1="$(cpu_ns "$sway_pid")"
  [ -n "$xwl" ] && x1="$(cpu_ns "$xwl")"
  t1="$(now_ns)"
  hwm="$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")"
  shwm="$(awk '/^VmHWM:/ {print $2}' "/proc/$sway_pid/status")"
  [ -n "$xwl" ] && xhwm="$(awk '/^VmHWM:/ {print $2}' "/proc/$xwl/status")"
  [ -z "$xwl" ] && [ -n "$(xwayland_pid)" ] && echo "  bench-desktop: XWayland started during the measured window of $name"
  stop "$pid"
  stop_sway
  awk -v p="$((p1 - p0))" -v pn="$((pn1 - pn0))" -v ns="$((t1 - t0))" -v hz="$clk_tck" \
      -v w="$((w1 - w0))" -v kb="$hwm" -v sn="$((s1 - s0))" -v xn="$((x1 - x0))" -v skb="$shwm" \
      -v xkb="$xhwm" 'BEGIN { s = ns / 1e9;
        printf "%.3f %.3f %.1f %.1f %.3f %.3f %.3f %.1f %.1f\n", 100 * p / hz / s, 100 * pn / ns, w / s,
               kb / 1024, 100 * sn / ns, 100 * xn / ns, 100 * (sn + xn) / ns, skb / 1024, xkb / 1024 }' \
    >>"$work/$name.txt"
  # shellcheck disable=SC2046  # the figures of the line, one word each
  printf '  %-8s CPU %6s %% (ticks %6s %%)  wake-ups %6s/s  peak RSS %5s MB  sway %6s %%  XWayland %6s %%  together %6s %%\n' \
    "$name" $(tail -n1 "$work/$name.txt" | awk '{ print $2, $1, $3, $4, $5, $6, $7 }')
}
