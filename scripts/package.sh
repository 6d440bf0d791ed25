#!/usr/bin/env bash
# Builds the packages into dist/:
#   dialclock_VERSION_ARCH.deb      the Debian package (CPack), checked with lintian
# On a fresh Debian machine it first installs what is missing (as root), or
# says which command would.
#   usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# shellcheck source=scripts/packages.sh
. scripts/packages.sh
# dpkg-shlibdeps (dpkg-dev) computes the package's dependencies; file tells
# CPack which files to strip; lintian checks the package.
PACKAGE_PACKAGES=(dpkg-dev file lintian)
ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

jobs=$(nproc)
dist=$root/dist
mkdir -p "$dist"

# ---------------------------------------------------------------------------
# The Debian package

build=$root/build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDIALCLOCK_TESTS=OFF -DDIALCLOCK_BENCHMARKS=OFF
cmake --build "$build" --parallel "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
(cd "$build" && cpack -G DEB)
deb=dialclock_${version}_$(dpkg --print-architecture).deb
cp "$build/$deb" "$dist/$deb"
echo "Written: dist/$deb"
dpkg-deb --info "$dist/$deb"
dpkg-deb --contents "$dist/$deb"
# Errors fail the script; warnings and notes are shown for a person to judge.
lintian --fail-on error --info "$dist/$deb"
echo "lintian: no errors"
