# shellcheck shell=bash
# Starts Xvfb on a display number the server picks itself (-displayfd), so that it never takes
# the display of another X server, nor waits for one that a crashed server left locked.
# Sourced by the scripts that need a virtual display:
#   start_virtual_display SCREEN LOG      (SCREEN as Xvfb takes it: 1280x800x24)
# sets virtual_display (":N") and virtual_display_pid once the server takes connections, or
# says why not and returns 1.
start_virtual_display() {
  local screen=$1 log=$2 number_file _
  number_file=$(mktemp)
  # -noreset: the server keeps what its first clients set (the root colour) when they leave.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$number_file" >"$log" 2>&1 &
  virtual_display_pid=$!
  # The server writes its number and a line end when it is ready; a busy machine may take a
  # few seconds.
  for _ in $(seq 150); do
    [ "$(wc -l <"$number_file")" -ge 1 ] && break
    kill -0 "$virtual_display_pid" 2>/dev/null || break
    sleep 0.1
  done
  virtual_display=
  [ "$(wc -l <"$number_file")" -ge 1 ] && virtual_display=":$(head -n 1 "$number_file")"
  rm -f "$number_file"
  if [ "$virtual_display" = "" ] || [ "$virtual_display" = ":" ]; then
    kill "$virtual_display_pid" 2>/dev/null || true
    echo "Xvfb did not start:" >&2
    cat "$log" >&2
    return 1
  fi
}
