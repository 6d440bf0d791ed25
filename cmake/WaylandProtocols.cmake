# Wayland clients: libwayland-client, wayland-scanner to turn protocol XML
# into code, and the protocols' XML (Debian's wayland-protocols, and the
# wlroots protocols kept in third_party/wlr-protocols/).
# Sets DIALCLOCK_WAYLAND_FOUND, and DIALCLOCK_WAYLAND_MISSING to a message
# naming the packages to install when something is missing.
#   dialclock_wayland_protocol(SOURCES_VAR XML)
# generates the client header <name>-client-protocol.h (found through
# ${DIALCLOCK_WAYLAND_GENERATED_DIR}) and its code from XML at build time and
# appends the code to SOURCES_VAR.

pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET wayland-client)
pkg_check_modules(WAYLAND_SCANNER wayland-scanner)
pkg_check_modules(WAYLAND_PROTOCOLS wayland-protocols)
pkg_check_modules(XKBCOMMON IMPORTED_TARGET xkbcommon)

set(DIALCLOCK_WAYLAND_MISSING "")
if(NOT WAYLAND_CLIENT_FOUND OR NOT WAYLAND_SCANNER_FOUND)
  string(APPEND DIALCLOCK_WAYLAND_MISSING " wayland-client and wayland-scanner (libwayland-dev)")
endif()
if(NOT WAYLAND_PROTOCOLS_FOUND)
  string(APPEND DIALCLOCK_WAYLAND_MISSING " wayland-protocols (wayland-protocols)")
endif()
if(NOT XKBCOMMON_FOUND)
  string(APPEND DIALCLOCK_WAYLAND_MISSING " xkbcommon (libxkbcommon-dev)")
endif()

if(DIALCLOCK_WAYLAND_MISSING STREQUAL "")
  set(DIALCLOCK_WAYLAND_FOUND ON)
  pkg_get_variable(WAYLAND_SCANNER_EXECUTABLE wayland-scanner wayland_scanner)
  pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
else()
  set(DIALCLOCK_WAYLAND_FOUND OFF)
  set(DIALCLOCK_WAYLAND_MISSING
    "not found:${DIALCLOCK_WAYLAND_MISSING}; install the libwayland-dev, wayland-protocols and libxkbcommon-dev packages")
endif()

set(DIALCLOCK_WAYLAND_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated/wayland)
set(DIALCLOCK_WLR_PROTOCOLS_DIR ${CMAKE_SOURCE_DIR}/third_party/wlr-protocols)

function(dialclock_wayland_protocol sources_var xml)
  get_filename_component(name ${xml} NAME_WE)
  set(header ${DIALCLOCK_WAYLAND_GENERATED_DIR}/${name}-client-protocol.h)
  set(code ${DIALCLOCK_WAYLAND_GENERATED_DIR}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DIALCLOCK_WAYLAND_GENERATED_DIR}
    COMMAND ${WAYLAND_SCANNER_EXECUTABLE} client-header ${xml} ${header}
    DEPENDS ${xml}
    COMMENT "Generating the client header of ${name}"
    VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DIALCLOCK_WAYLAND_GENERATED_DIR}
    COMMAND ${WAYLAND_SCANNER_EXECUTABLE} private-code ${xml} ${code}
    DEPENDS ${xml} ${header}
    COMMENT "Generating the code of ${name}"
    VERBATIM)
  set(${sources_var} ${${sources_var}} ${header} ${code} PARENT_SCOPE)
endfunction()
