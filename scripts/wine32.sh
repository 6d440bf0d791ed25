# shellcheck shell=bash
# The 32-bit Wine, which runs the 32-bit Windows build. Sourced by
# scripts/test-windows.sh, after scripts/packages.sh.
#
# A machine whose kernel runs no 32-bit programs runs the 32-bit Wine
# through qemu-i386, a user-mode processor emulator. Debian 12's own
# (qemu 7.2) cannot run Wine, whose start stops at "failed to map the
# shared user data", so the one of Debian's backports is taken, unpacked
# into the build folder, not installed. The kernel hands it every i386
# program through binfmt_misc.
#
# What this changes on the machine, as root: the i386 architecture for
# dpkg and the packages wine32:i386 and wine (which bring libc6:i386, and
# libc6 to the same release), the suite <codename>-backports in
# /etc/apt/sources.list.d/ and the binfmt_misc entry "dialclock-i386"
# (until the next boot). DIALCLOCK_NO_WINE32=1 leaves all of it out.

WINE32_LOADER=/usr/lib/wine/wine
WINE32_BINFMT=/proc/sys/fs/binfmt_misc
WINE32_ENTRY=dialclock-i386
WINE32_PACKAGES=(wine wine32:i386 fonts-wine)

# The smallest i386 Linux program: it ends at once with status 0. Written
# to $1; the kernel runs it when it runs 32-bit programs itself or has an
# emulator for them.
write_i386_probe() {
  {
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    # ELF header: an executable for i386, entry 0x08048054, one program header at 52
    printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    printf '\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'
    # The program header: the file's 93 bytes loaded at 0x08048000, read and run
    printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
    printf '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
    # mov eax, 1 (exit); xor ebx, ebx (status 0); int 0x80
    printf '\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80'
  } >"$1"
  chmod +x "$1"
}

# apt-get update, waiting for another apt that holds the lists' lock.
wine32_apt_update() {
  local _
  for _ in 1 2 3 4 5 6; do
    apt-get -o DPkg::Lock::Timeout=900 update -qq && return 0
    sleep 20
  done
  return 1
}

# The emulator unpacked in $1 before: sets WINE32_QEMU to its path.
wine32_unpacked_qemu() {
  local qemu
  # Named qemu-i386 in newer packages, qemu-i386-static in older ones.
  for qemu in "$1/unpacked/usr/bin/qemu-i386" "$1/unpacked/usr/bin/qemu-i386-static"; do
    if [ -x "$qemu" ]; then
      WINE32_QEMU=$qemu
      return 0
    fi
  done
  return 1
}

# Puts qemu-i386 from Debian's backports into $1 (once) and sets
# WINE32_QEMU to its path; on failure sets WINE32_WHY to the reason.
wine32_fetch_qemu() {
  local dir=$1 codename mirror list suite log
  wine32_unpacked_qemu "$dir" && return 0
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  suite=${codename}-backports
  mkdir -p "$dir/download"
  log=$dir/apt.log
  if ! apt-get indextargets "Release: $suite" 'Identifier: Packages' | grep -q .; then
    # Debian's own mirror, as the machine's sources name it.
    mirror=$(apt-get indextargets --format '$(REPO_URI)' "Release: $codename" 'Identifier: Packages' | head -n 1)
    mirror=${mirror:-http://deb.debian.org/debian/}
    list=/etc/apt/sources.list.d/$suite.sources
    echo "Adding $suite from $mirror to apt's sources ($list)"
    printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
      "$mirror" "$suite" /usr/share/keyrings/debian-archive-keyring.gpg >"$list"
    if ! wine32_apt_update >"$log" 2>&1; then
      WINE32_WHY="apt-get update failed (see $log)"
      return 1
    fi
  fi
  # Downloaded as root: apt's sandbox user may not write in the build folder.
  if ! (cd "$dir/download" && rm -f qemu-user_*.deb &&
    apt-get download -qq -o APT::Sandbox::User=root "qemu-user/$suite") >"$log" 2>&1; then
    WINE32_WHY="qemu-user could not be downloaded from $suite (see $log)"
    return 1
  fi
  rm -rf "$dir/unpacked"
  if ! dpkg-deb -x "$dir"/download/qemu-user_*.deb "$dir/unpacked" 2>"$log"; then
    WINE32_WHY="the qemu-user package could not be unpacked (see $log)"
    return 1
  fi
  rm -rf "$dir/download" "$log"
  wine32_unpacked_qemu "$dir" && return 0
  WINE32_WHY="the qemu-user package of $suite has no qemu-i386"
  return 1
}

# Hands every i386 program (executable or shared object, such as Wine's
# preloader and wineserver) to the emulator $1. The flags: P keeps the
# program's own argv[0], F opens the emulator now, so the entry goes on
# working whatever becomes of the file.
wine32_register_qemu() {
  local magic mask
  magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  if [ ! -e "$WINE32_BINFMT/register" ]; then
    mount -t binfmt_misc binfmt_misc "$WINE32_BINFMT" || return 1
  fi
  if [ -e "$WINE32_BINFMT/$WINE32_ENTRY" ]; then
    echo -1 >"$WINE32_BINFMT/$WINE32_ENTRY" || return 1
  fi
  echo ":$WINE32_ENTRY:M::$magic:$mask:$1:PF" >"$WINE32_BINFMT/register"
}

# Sets WINE32 to the 32-bit Wine loader when it can run the 32-bit build
# here, after installing and registering what it needs where it can (as
# root). Otherwise leaves WINE32 empty and prints one line saying why, or
# fails when apt cannot install the 32-bit Wine as root. $1 is the 32-bit
# build's folder.
prepare_wine32() {
  local build=$1 probe
  WINE32=
  if [ -n "${DIALCLOCK_NO_WINE32:-}" ]; then
    echo "SKIP: the 32-bit build under Wine: DIALCLOCK_NO_WINE32 is set"
    return 0
  fi
  mkdir -p "$build"
  probe=$build/i386-probe
  write_i386_probe "$probe"
  if "$probe" 2>/dev/null; then
    if [ -e "$WINE32_BINFMT/$WINE32_ENTRY" ]; then
      echo "32-bit programs run here through the emulator registered before ($WINE32_BINFMT/$WINE32_ENTRY)"
    else
      echo "32-bit programs run here natively"
    fi
  elif [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the 32-bit build under Wine: this machine runs no 32-bit programs, and setting up an emulator for them needs root"
    return 0
  else
    echo "This machine runs no 32-bit programs: setting up qemu-i386 for them"
    WINE32_QEMU=
    WINE32_WHY=
    if ! wine32_fetch_qemu "$build/qemu"; then
      :
    elif ! wine32_register_qemu "$WINE32_QEMU" 2>/dev/null; then
      WINE32_WHY="$WINE32_QEMU could not be registered with binfmt_misc"
    elif ! "$probe" 2>/dev/null; then
      WINE32_WHY="a 32-bit program does not run through $WINE32_QEMU"
    fi
    if [ -n "$WINE32_WHY" ]; then
      echo "SKIP: the 32-bit build under Wine: $WINE32_WHY"
      return 0
    fi
    echo "32-bit programs run here through $WINE32_QEMU"
  fi

  local pkg missing=()
  for pkg in "${WINE32_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "SKIP: the 32-bit build under Wine: ${missing[*]} not installed (as root: dpkg --add-architecture i386; apt-get install ${missing[*]})"
      return 0
    fi
    echo "Installing: ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386
    fi
    wine32_apt_update &&
      DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
        "${missing[@]}" || return 1
  fi
  WINE32=$WINE32_LOADER
}
