# What the project needs from Debian, and a way to get it.
# Sourced by the other scripts.

# libpng writes the icons the build draws from the face, and icoutils
# (icotool) assembles the Windows icon file from them. The Wayland
# backend links libwayland-client and xkbcommon, and its protocol code is
# written at build time from wayland-protocols' descriptions. The desktop's
# light or dark preference is read from the session bus with sd-bus
# (libsystemd-dev). The X11 backend hears when the screen saver goes on or
# off through libXss (libxss-dev).
BUILD_PACKAGES=(cmake make g++ pkg-config libpixman-1-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libx11-dev libxext-dev libxfixes-dev libxrandr-dev libxinerama-dev libxss-dev libpng-dev icoutils
  libwayland-dev wayland-protocols libxkbcommon-dev libsystemd-dev)
# Without a display, scripts/run.sh shows the clock on a virtual screen
# (xvfb), paints its background (x11-xserver-utils) and takes a screenshot
# of it (imagemagick).
RUN_PACKAGES=(xvfb x11-xserver-utils imagemagick)
# The time zone tests read the system's zone database (tzdata).
# The extra fonts let the tests of bold synthesis and of characters the
# default face lacks run instead of being skipped.
# libpng reads back the icons the tools write.
# The window tests run their own X server (xvfb) with a window manager
# (openbox), click through XTest (libxtst-dev) and shrink the screen with
# xrandr (x11-xserver-utils); a compositing manager
# (picom) shows the clock the way composited desktops do; the server's
# count of the clock's resources (libxres-dev) shows none are lost; the
# DAMAGE extension (libxdamage-dev) shows when the clock draws nothing.
# The Wayland tests run their own headless compositor (sway, with swaybg
# for its ground and xwayland for X clients under it), take screenshots of
# it (grim) and drive it with small clients of their own (libwayland-dev,
# wayland-protocols, libxkbcommon-dev). The choice of window system is
# also tested on weston, a compositor without layer-shell. The clock runs
# on a headless GNOME Shell (gnome-shell) too, with D-Bus daemons of its
# own (dbus), driven by a small tool on its session bus (libsystemd-dev).
# The automatic theme is tested against a real desktop portal
# (xdg-desktop-portal with its GTK backend, which reads GNOME's setting from
# gsettings-desktop-schemas) on a private session bus (dbus-daemon), set
# with gsettings and read back with gdbus (libglib2.0-bin).
# The KWin tests run KWin (kwin-wayland) in a D-Bus session of its own
# (dbus-daemon), drive it through its fake-input protocol
# (plasma-wayland-protocols) and take its screenshots over D-Bus (gdbus);
# they turn its outputs off and on as the display settings do with
# kscreen-doctor (libkf5screen-bin), which reaches KWin through Qt's Wayland
# platform plugin (qtwayland5).
TEST_PACKAGES=(libgtest-dev libbenchmark-dev locales tzdata fonts-dejavu-extra fonts-wqy-microhei libpng-dev
  xvfb openbox libxtst-dev x11-xserver-utils picom libxres-dev libxdamage-dev
  sway swaybg grim xwayland libwayland-dev wayland-protocols libxkbcommon-dev weston
  gnome-shell dbus libsystemd-dev
  xdg-desktop-portal xdg-desktop-portal-gtk gsettings-desktop-schemas dbus-daemon libglib2.0-bin
  kwin-wayland plasma-wayland-protocols libkf5screen-bin qtwayland5)
# The fuzz targets and their sanitizers are built with clang, whose
# libFuzzer and sanitizer runtimes come in their own package.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The CPU comparison runs xclock beside the clock, also under a compositing
# manager; x11-apps also has xlogo, the window that covers both clocks when
# the cost of a hidden clock is compared, and xdotool iconifies them.
BENCH_PACKAGES=(x11-apps picom xdotool)

# Installs the packages that are missing when running as root; otherwise
# prints the command that would and stops.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # Waits for another apt or dpkg to finish instead of failing.
    apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}
