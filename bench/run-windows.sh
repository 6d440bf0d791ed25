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
# shellcheck source=scripts/xvfb.sh
. "$root/scripts/xvfb.sh"
xvfb_log=$(mktemp)
start_xvfb 1280x1024 "$xvfb_log" || exit 1
rm -f "$xvfb_log"
export DISPLAY=$xvfb_display
cd "$build"
/usr/lib/wine/wine64 "$bench"
