# The Wayland client library, the protocol descriptions and the scanner that
# turns them into code; each failure names the package to install.
dialclock_require_package(WAYLAND_CLIENT wayland-client libwayland-dev)
dialclock_require_package(XKBCOMMON xkbcommon libxkbcommon-dev)

pkg_get_variable(WAYLAND_SCANNER_FROM_PC wayland-scanner wayland_scanner)
find_program(WAYLAND_SCANNER NAMES wayland-scanner HINTS ${WAYLAND_SCANNER_FROM_PC})
if(NOT WAYLAND_SCANNER)
  message(FATAL_ERROR "wayland-scanner not found; install the libwayland-bin package")
endif()

pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DIR OR NOT EXISTS ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml)
  message(FATAL_ERROR "wayland-protocols not found; install the wayland-protocols package")
endif()

# dialclock_wayland_protocol(<target> <xml>): adds the client header and the
# glue code wayland-scanner writes for the protocol to the target, at build
# time, into the build folder's generated/wayland/.
function(dialclock_wayland_protocol target xml)
  get_filename_component(base ${xml} NAME_WE)
  set(out ${CMAKE_BINARY_DIR}/generated/wayland)
  add_custom_command(
    OUTPUT ${out}/${base}-client.h ${out}/${base}.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${out}/${base}-client.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${out}/${base}.c
    DEPENDS ${xml}
    COMMENT "Generating the ${base} protocol code"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/${base}-client.h ${out}/${base}.c)
  target_include_directories(${target} PUBLIC ${out})
endfunction()
