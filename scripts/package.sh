#!/usr/bin/env bash
# Builds the packages into dist/:
#   dialclock_VERSION_ARCH.deb      the Debian package (CPack), checked with lintian
#   dialclock-VERSION-win32.zip     the 32-bit Windows program, stripped, with
#                                   its icon, a README.txt, the
#                                   LICENSE.txt and the LICENSE-CLDR.txt of
#                                   the time zone names it holds
# On a fresh Debian machine it first installs what is missing (as root), or
# says which command would.
#   usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# shellcheck source=scripts/packages.sh
. scripts/packages.sh
# dpkg-shlibdeps (dpkg-dev) computes the package's dependencies; file tells
# CPack which files to strip; lintian checks the package; MinGW-w64 builds
# the Windows program and zip packs it. The Windows program holds the
# Unicode CLDR's pairing of IANA zone names with Windows' zones
# (unicode-cldr-core), for --zone.
PACKAGE_PACKAGES=(dpkg-dev file lintian mingw-w64 zip unicode-cldr-core)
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

# ---------------------------------------------------------------------------
# The Windows program

win_build=$root/build-package-win32
cmake -S . -B "$win_build" -DCMAKE_BUILD_TYPE=Release -DDIALCLOCK_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake"
cmake --build "$win_build" --parallel "$jobs" --target dialclock_program

name=dialclock-$version-win32
staging=$win_build/zip/$name
rm -rf "$win_build/zip"
mkdir -p "$staging"
i686-w64-mingw32-strip -o "$staging/dialclock.exe" "$win_build/dialclock.exe"
cp "$win_build/generated/resources/dialclock.ico" "$staging/"
# Windows' own editors want CR LF line ends.
sed 's/$/\r/' data/README-windows.txt >"$staging/README.txt"
sed 's/$/\r/' LICENSE >"$staging/LICENSE.txt"
# The program holds a table made from the Unicode CLDR, whose licence asks
# that its notice go with every copy.
{
  printf '%s\n' "dialclock.exe holds a table of time zone names made from the Unicode" \
    "Common Locale Data Repository (CLDR), under this licence:" ""
  cat third_party/unicode-cldr/LICENSE
} | sed 's/$/\r/' >"$staging/LICENSE-CLDR.txt"

exe=$staging/dialclock.exe
size=$(stat -c %s "$exe")
if ! file "$exe" | grep -q 'PE32 executable (GUI) Intel 80386'; then
  echo "dialclock.exe is not a 32-bit Windows program: $(file -b "$exe")" >&2
  exit 1
fi
if [ "$size" -ge 1048576 ]; then
  echo "dialclock.exe is $size bytes; it should be well under 1 MiB" >&2
  exit 1
fi

zip_file=$dist/$name.zip
rm -f "$zip_file"
(cd "$win_build/zip" && zip -q -9 -X -r "$zip_file" "$name")
echo "Written: dist/$name.zip"
unzip -l "$zip_file"
echo "dialclock.exe: $size bytes, $(file -b "$exe")"
