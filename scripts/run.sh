#!/usr/bin/env bash
# Builds the clock in Release and shows it. With a display ($DISPLAY set) the
# clock runs there until it is closed or Ctrl+C is pressed. Without one it
# runs for a few seconds on a private virtual screen over a patterned
# background, and a screenshot of that screen is saved.
#   usage: scripts/run.sh [SCREENSHOT_PNG]   (default build-release/screenshot.png)
set -euo pipefail

# A screenshot path given relative is meant from where the script was called,
# so it is made absolute before moving to the project's folder.
screenshot=${1:-}
if [ -n "$screenshot" ] && [ "${screenshot#/}" = "$screenshot" ]; then
  screenshot="$PWD/$screenshot"
fi

cd "$(dirname "$0")/.."
project_dir=$PWD

# shellcheck source=scripts/packages.sh
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DDIALCLOCK_TESTS=OFF -DDIALCLOCK_BENCHMARKS=OFF
cmake --build build-release --parallel "$(nproc)" --target dialclock_program
clock_program="$project_dir/build-release/dialclock"

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting the clock on display $DISPLAY; close it with Ctrl+C."
  exec "$clock_program"
fi

screenshot=${screenshot:-$project_dir/build-release/screenshot.png}
mkdir -p "$(dirname "$screenshot")"

work_dir=$(mktemp -d)
xvfb_pid=
clock_pid=
cleanup() {
  if [ -n "$clock_pid" ] && kill -0 "$clock_pid" 2>/dev/null; then
    kill -TERM "$clock_pid" 2>/dev/null || true
    wait "$clock_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill -TERM "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work_dir"
}
trap cleanup EXIT
# An interrupted run still ends through the EXIT trap, so nothing is left
# running behind it.
trap 'exit 130' INT
trap 'exit 143' TERM

# shellcheck source=scripts/xvfb.sh
. "$project_dir/scripts/xvfb.sh"
start_xvfb 1024x768 "$work_dir/xvfb.log" || exit 1
export DISPLAY=$xvfb_display
echo "Virtual screen on display $DISPLAY"

# A checked background shows which parts of the window are cut away.
xsetroot -mod 16 16 -fg '#4a6f8a' -bg '#dfe7ee'

"$clock_program" &
clock_pid=$!
sleep 3
if ! kill -0 "$clock_pid" 2>/dev/null; then
  clock_status=0
  wait "$clock_pid" || clock_status=$?
  clock_pid=
  echo "The clock ended early, with status $clock_status" >&2
  exit 1
fi

import -silent -window root -strip "$screenshot"
echo "Screenshot: $screenshot"

kill -TERM "$clock_pid"
clock_status=0
wait "$clock_pid" || clock_status=$?
clock_pid=
if [ "$clock_status" -ne 0 ]; then
  echo "The clock ended with status $clock_status when asked to close" >&2
  exit 1
fi
