# Starts a private X server; sourced by the scripts that need one.
#
#   start_xvfb WIDTHxHEIGHT LOG_FILE
#
# Starts Xvfb with one screen of that size at depth 24 on a display number
# it picks itself, and returns once the server accepts connections, with
# xvfb_pid and xvfb_display (":N") set. The server's output goes to
# LOG_FILE. When it does not start within 15 seconds, the server is stopped,
# its output shown, and the function returns 1. The caller stops the server
# (kill "$xvfb_pid") when done.
start_xvfb() {
  local size=$1 log=$2 number_file
  number_file=$(mktemp)
  # Xvfb writes the display number to descriptor 3 once it accepts
  # connections; the number is complete with its newline.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3>"$number_file" >"$log" 2>&1 &
  xvfb_pid=$!
  xvfb_display=
  for _ in $(seq 150); do
    if [ "$(wc -l <"$number_file")" -ge 1 ]; then
      xvfb_display=":$(head -n 1 "$number_file")"
      rm -f "$number_file"
      return 0
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  echo "Xvfb did not start (install the xvfb package if it is missing); its output:" >&2
  cat "$log" >&2
  return 1
}
