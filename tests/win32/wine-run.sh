#!/usr/bin/env bash
# Runs a Windows test program under Wine, as the Windows build's CTest
# does through CMAKE_CROSSCOMPILING_EMULATOR:
#   wine-run.sh BUILD_DIR WINE PROGRAM [ARGUMENTS...]
# A PROGRAM whose name does not end in .exe is a native one that runs
# Windows programs itself; it gets the same environment and runs directly.
# The program runs in the build's own Wine prefix (made on first use) with
# the locales the build made for the tests, and without Wine's debugging
# output or its offers to install .NET and the HTML engine. The user's
# locale is DIALCLOCK_TEST_LOCALE, en_US.UTF-8 unless the caller set it; it
# reaches Wine as LC_ALL, which this shell leaves alone, since its own C
# library would not find the tests' locales.
#
# The program's output goes through a file, not a pipe: the services Wine
# starts outlive the program and keep whatever descriptors it had, and a
# pipe held open would keep CTest waiting for its end. Wine's console ends
# lines with CR LF; the CRs are dropped, so that CTest reads GoogleTest's
# output as it does on Linux.
set -u
build=$1
wine=$2
shift 2
output=$(mktemp)
trap 'rm -f "$output"' EXIT
run=("$wine")
case "$1" in
  *.exe) ;;
  *) run=() ;;
esac
status=0
WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LOCPATH=$build/locales \
  LC_ALL="${DIALCLOCK_TEST_LOCALE:-en_US.UTF-8}" "${run[@]}" "$@" </dev/null >"$output" 2>&1 || status=$?
tr -d '\r' <"$output"
exit "$status"
