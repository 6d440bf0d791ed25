# Libraries found through pkg-config; each failure names the package to install.
find_package(PkgConfig)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config not found; install the pkg-config package")
endif()

function(dialclock_require_package name module debian_package)
  pkg_check_modules(${name} IMPORTED_TARGET ${module})
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${module} not found; install the ${debian_package} package")
  endif()
endfunction()

dialclock_require_package(PIXMAN pixman-1 libpixman-1-dev)
dialclock_require_package(FREETYPE freetype2 libfreetype-dev)
dialclock_require_package(FONTCONFIG fontconfig libfontconfig-dev)
