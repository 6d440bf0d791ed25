#!/usr/bin/env bash
# Builds the clock for 32- and 64-bit Windows with MinGW-w64 and runs the
# Windows tests under Wine. On a fresh Debian machine it first installs
# what is missing (as root), or says which command would.
#   usage: scripts/test-windows.sh
#
# Builds: build-win32-host (the native tools: the icon exporter and the
# tests that look at Wine's windows from the X server's side),
# build-win32-i686 and build-win32-x86_64. The 64-bit build, configured
# with wine64 as its emulator, runs its tests with CTest on a private X
# server. The 32-bit build, the release, runs the tests of its windows
# under the 32-bit Wine; on a machine that runs no 32-bit programs, as
# root, scripts/wine32.sh first sets up an emulator for them (it says what
# that changes on the machine; DIALCLOCK_NO_WINE32=1 leaves it out, and
# the 32-bit build is then only built and checked).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# shellcheck source=scripts/packages.sh
. scripts/packages.sh
# The cross compilers, Wine and the faces it draws its default text with,
# GoogleTest's sources to build for Windows, locales for Wine to take the
# user's locale from, an X server with a window manager for the windows, and
# XTest to drag them, X-Resource to count what they hold; icoutils assembles the program's icon file (icotool)
# and finds it in the programs (wrestool). The Unicode CLDR (unicode-cldr-core) pairs IANA zone names with
# Windows' zones, for --zone. A compositing manager (picom) shows the clock that lets clicks through as
# composited desktops do.
WINDOWS_PACKAGES=(mingw-w64 wine64 fonts-wine googletest libgtest-dev locales xvfb openbox libxtst-dev libxres-dev icoutils
  unicode-cldr-core picom)
ensure_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

jobs=$(nproc)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "PASS: $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

# The 32-bit Wine, and an emulator for it where needed: WINE32 when ready.
# shellcheck source=scripts/wine32.sh
. scripts/wine32.sh
prepare_wine32 "$root/build-win32-i686" || fail "the 32-bit Wine could not be installed"

# ---------------------------------------------------------------------------
# Builds

cmake -S . -B build-win32-host -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIALCLOCK_WIN32_HOST_TOOLS=ON \
  -DDIALCLOCK_X11=OFF -DDIALCLOCK_TESTS=OFF -DDIALCLOCK_BENCHMARKS=OFF
cmake --build build-win32-host --parallel "$jobs" --target dialclock_face_icon_export wine_window_tests

for arch in i686 x86_64; do
  emulator=$WINE32
  [ "$arch" = x86_64 ] && emulator=$wine
  cmake -S . -B "build-win32-$arch" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
    -DDIALCLOCK_HOST_TOOLS_DIR="$root/build-win32-host" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator"
  cmake --build "build-win32-$arch" --parallel "$jobs"
done

# ---------------------------------------------------------------------------
# The programs need nothing but Windows' own DLLs: the C and C++ runtimes
# are linked in (msvcrt.dll is part of every Windows). advapi32.dll, also
# part of every Windows, reads the registry value that says whether the
# user chose light or dark apps (--theme auto).

system_dlls='^(kernel32|user32|gdi32|advapi32|msvcrt)\.dll$'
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

# Each program carries its icon: one icon group resource beside the
# pictures it names.
for arch in i686 x86_64; do
  exe=build-win32-$arch/dialclock.exe
  if wrestool -l --type=group_icon "$exe" | grep -q "type=group_icon"; then
    pass "$exe carries its icon"
  else
    fail "$exe has no icon resource"
  fi
done

# ---------------------------------------------------------------------------
# The tests, under Wine: a prefix of the build's own (the environment
# tests/win32/wine-run.sh gives the tests), an X server of the test run's
# own, and a Wine server kept running between the tests.

build=$root/build-win32-x86_64
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  WINEPREFIX=$root/build-win32-i686/wineprefix "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX (about a minute)"
  "$wine" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
fi
"$wineserver" -p

# shellcheck source=scripts/xvfb.sh
. scripts/xvfb.sh
xvfb_log=$(mktemp)
start_xvfb 1280x1024 "$xvfb_log" || exit 1
rm -f "$xvfb_log"
export DISPLAY=$xvfb_display

ctest --test-dir "$build" --output-on-failure --timeout 1800 || failed=$((failed + 1))

# The 32-bit release's windows, under the 32-bit Wine in a 32-bit prefix of
# its build's own. Through an emulator each Wine process is slow to start
# and the clock takes most of a core, so only the tests of its windows run
# here: the place, size, outline and picture of the face, the boxes of
# --version and of a bad option, and the exit statuses; and the time
# zones, whose calls the 32-bit program finds and makes in its own way.
if [ -n "$WINE32" ]; then
  prefix32=$root/build-win32-i686/wineprefix
  if [ ! -f "$prefix32/system.reg" ]; then
    echo "Making the 32-bit Wine prefix $prefix32 (about a minute)"
    WINEPREFIX=$prefix32 WINEARCH=win32 "$WINE32" wineboot -i >/dev/null 2>&1
    WINEPREFIX=$prefix32 "$wineserver" -w
  fi
  # Its server, and the services Wine starts with it, stay between the
  # programs the tests start, which then start in seconds.
  WINEPREFIX=$prefix32 "$wineserver" -p
  ctest --test-dir "$root/build-win32-i686" --output-on-failure --timeout 1800 \
    -R '^(wine_window_tests|TimeZoneTest\..*|win32_system_zone_new_york)$' ||
    failed=$((failed + 1))
fi

echo "Windows builds: $passed checks passed, $failed failed"
[ "$failed" -eq 0 ]
