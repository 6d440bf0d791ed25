#!/usr/bin/env bash
# Builds the clock for 32- and 64-bit Windows with MinGW-w64 and runs the
# Windows tests under Wine. On a fresh Debian machine it first installs
# what is missing (as root), or says which command would.
#   usage: scripts/test-windows.sh
#
# Builds: build-win32-host (the native tools: the icon exporter and the
# tests that look at Wine's windows from the X server's side),
# build-win32-i686 and build-win32-x86_64. This machine runs 64-bit
# programs only, so the 32-bit build is built and its imports checked, and
# the 64-bit build is run. Ends with the line "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# shellcheck source=scripts/packages.sh
. scripts/packages.sh
# The cross compilers, Wine and the faces it draws its default text with,
# GoogleTest's sources to build for Windows, locales for Wine to take the
# user's locale from, an X server with a window manager for the windows, and
# XTest to drag them.
WINDOWS_PACKAGES=(mingw-w64 wine64 fonts-wine googletest libgtest-dev locales xvfb openbox libxtst-dev)
ensure_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

jobs=$(nproc)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
passed=0
failed=0
skipped=0

pass() { passed=$((passed + 1)); echo "PASS: $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

# ---------------------------------------------------------------------------
# Builds

cmake -S . -B build-win32-host -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIALCLOCK_WIN32_HOST_TOOLS=ON \
  -DDIALCLOCK_X11=OFF -DDIALCLOCK_TESTS=OFF -DDIALCLOCK_BENCHMARKS=OFF
cmake --build build-win32-host --parallel "$jobs" --target dialclock_ico_export wine_window_tests

for arch in i686 x86_64; do
  cmake -S . -B "build-win32-$arch" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
    -DDIALCLOCK_HOST_TOOLS_DIR="$root/build-win32-host"
  cmake --build "build-win32-$arch" --parallel "$jobs"
done

# ---------------------------------------------------------------------------
# The programs need nothing but Windows' own DLLs: the C and C++ runtimes
# are linked in (msvcrt.dll is part of every Windows).

system_dlls='^(kernel32|user32|gdi32|msvcrt)\.dll$'
for arch in i686 x86_64; do
  exe=build-win32-$arch/dialclock.exe
  dlls=$("$arch-w64-mingw32-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  others=$(printf '%s\n' "$dlls" | tr 'A-Z' 'a-z' | grep -Ev "$system_dlls" || true)
  if [ -z "$others" ] && [ -n "$dlls" ]; then
    pass "$exe imports only system DLLs: $(echo $dlls)"
  else
    fail "$exe imports DLLs beyond the system's: $(echo $others)"
  fi
done

# ---------------------------------------------------------------------------
# Wine: a prefix of the build's own, an X server of the test run's own.

build=$root/build-win32-x86_64
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the user's locale from the C library's; these are built for
# the tests, so the machine's own locales do not matter.
export LOCPATH=$build/locales
for loc in en_US de_DE hu_HU ja_JP; do
  [ -f "$LOCPATH/$loc.UTF-8/LC_TIME" ] || tests/make-locale.sh "$loc" "$LOCPATH"
done

xvfb_pid=
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX (about a minute)"
  "$wine" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
fi

# Xvfb picks a free display and writes its number to the descriptor given.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
export DISPLAY=:$(cat "$display_file")
rm -f "$display_file"
if [ "$DISPLAY" = ":" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi

# Runs a GoogleTest program in a directory and adds its counts; a program
# that ends without its summary (a crash, a hang cut short) counts as one
# failure.
run_gtest() {
  local name=$1 dir=$2
  shift 2
  local log status=0
  log=$(mktemp)
  (cd "$dir" && timeout 1800 "$@") >"$log" 2>&1 || status=$?
  cat "$log"
  local ok bad skip
  ok=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log")
  bad=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below:.*/\1/p' "$log")
  skip=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below:.*/\1/p' "$log")
  rm -f "$log"
  if [ -z "$ok" ] && [ -z "$bad" ]; then
    fail "$name ended without a summary (status $status)"
    return
  fi
  passed=$((passed + ${ok:-0}))
  failed=$((failed + ${bad:-0}))
  skipped=$((skipped + ${skip:-0}))
  echo "$name: ${ok:-0} passed, ${bad:-0} failed, ${skip:-0} skipped"
}

# Every test in the user's locale en-US, then the locale tests again in the
# other locales they know.
LC_ALL=en_US.UTF-8 run_gtest "win32_tests (en_US)" "$build" "$wine" win32_tests.exe
for loc in de_DE hu_HU ja_JP; do
  LC_ALL=$loc.UTF-8 run_gtest "win32_tests ($loc)" "$build" "$wine" win32_tests.exe --gtest_filter='Win32Locale.*'
done

# The windows as the X server sees them; the test starts its own X server.
DIALCLOCK_WINE=$wine DIALCLOCK_WINESERVER=$wineserver \
  DIALCLOCK_WIN32_PROBE=$build/wine_window_probe.exe DIALCLOCK_WIN32_PROGRAM=$build/dialclock.exe \
  run_gtest "wine_window_tests" "$build" "$root/build-win32-host/wine_window_tests"

[ "$skipped" -gt 0 ] && echo "$skipped skipped"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
