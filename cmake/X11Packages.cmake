# The X11 libraries; each failure names the package to install.
dialclock_require_package(X11 x11 libx11-dev)
dialclock_require_package(XEXT xext libxext-dev)
dialclock_require_package(XFIXES xfixes libxfixes-dev)
dialclock_require_package(XRANDR xrandr libxrandr-dev)
dialclock_require_package(XINERAMA xinerama libxinerama-dev)
dialclock_require_package(XSS xscrnsaver libxss-dev)
