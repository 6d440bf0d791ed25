#!/usr/bin/env bash
# Builds the clock and runs every test: the Linux build (unit tests on the
# headless backend, window tests on a private X server), then the Windows
# builds (32-bit checked, 64-bit run under Wine). On a fresh Debian machine
# it first installs what is missing (as root), or says which command would.
#   usage: scripts/test.sh [--linux]
# With --linux it runs only the Linux build's tests, for quick work.
set -euo pipefail
cd "$(dirname "$0")/.."

linux_only=false
case "${1:-}" in
  "") ;;
  --linux) linux_only=true ;;
  *)
    echo "usage: scripts/test.sh [--linux]" >&2
    exit 2
    ;;
esac

# shellcheck source=scripts/packages.sh
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600

if ! $linux_only; then
  bash scripts/test-windows.sh
fi
