#!/usr/bin/env bash
# Runs the Windows benchmark under Wine on a private X server, from the
# 64-bit build that scripts/test-windows.sh makes.
#   usage: bench/run-windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-win32-x86_64
bench=$build/bench_windows.exe
if [[ ! -f "$bench" ]]; then
  echo "$bench is not built; run scripts/test-windows.sh first" >&2
  exit 1
fi
command -v Xvfb >/dev/null || { echo "Xvfb not found: install the xvfb package" >&2; exit 1; }

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$display_file" ]] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"
cd "$build"
/usr/lib/wine/wine64 "$bench"
