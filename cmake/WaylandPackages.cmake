# The Wayland backend's packages: what cmake/WaylandProtocols.cmake finds is
# required here, and a failure names the packages to install.
include(${CMAKE_SOURCE_DIR}/cmake/WaylandProtocols.cmake)
if(NOT DIALCLOCK_WAYLAND_FOUND)
  message(FATAL_ERROR "Wayland backend: ${DIALCLOCK_WAYLAND_MISSING}")
endif()
foreach(xml stable/xdg-shell/xdg-shell.xml unstable/xdg-decoration/xdg-decoration-unstable-v1.xml
    unstable/relative-pointer/relative-pointer-unstable-v1.xml)
  if(NOT EXISTS ${WAYLAND_PROTOCOLS_DIR}/${xml})
    message(FATAL_ERROR "${WAYLAND_PROTOCOLS_DIR}/${xml} not found; install the wayland-protocols package")
  endif()
endforeach()
