# shellcheck shell=bash
# What the desktop benchmarks share: a scratch folder, the processes they start, each ended by
# its id, and a fresh Xvfb of 1280x800x24 for each measurement. Sourced by them.
#   make_work NAME   makes the scratch folder $work (/tmp/wisplet-NAME.*); at the exit every
#                    process remembered is ended, and the folder removed unless $keep is 1
#   pids+=("$pid")   remembers a process started in the background
#   stop PID         ends it (SIGTERM, SIGKILL after 5 s), reaps it and forgets it
#   stop_all         the same for every process remembered
#   start_xvfb       starts a server; sets xvfb_pid (remembered) and display (":N")
#   place_program EXE FOLDER
#                    copies the executable into FOLDER as "wisplet", with the drawing module
#                    that lies beside it (loaded at the first menu) where there is one
pids=()
# The benchmarks measure the program on the X servers they start: a Wayland session they are run
# in is not for it (without WAYLAND_DISPLAY the program takes its x11 backend).
unset WAYLAND_DISPLAY WAYLAND_SOCKET

place_program() {
  cp "$1" "$2/wisplet"
  local module
  module="$(dirname "$1")/wisplet-drawing.so"
  if [ -f "$module" ]; then cp "$module" "$2/"; fi
}

make_work() {
  work="$(mktemp -d "/tmp/wisplet-$1.XXXXXX")"
  trap 'stop_all; if [ "$keep" = 1 ]; then echo "$(basename "$0"): work folder kept: $work"; else rm -rf "$work"; fi' EXIT
  trap 'exit 130' INT TERM
}

forget() {  # forget $1 from pids
  local kept=() pid
  for pid in "${pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  pids=("${kept[@]}")
}

stop() {
  local pid="$1"
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  forget "$pid"
}

stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  pids=()
}

start_xvfb() {
  local fdfile="$work/display.$RANDOM"
  : >"$fdfile"
  Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp -noreset 5>"$fdfile" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
  [ -s "$fdfile" ] || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
  display=":$(head -n1 "$fdfile")"
  rm -f "$fdfile"
}
