# The Debian package, made by CPack from the install rules
# (cmake/Install.cmake) and the manual page and copyright file added here:
#   cmake --build build && cpack --config build/CPackConfig.cmake
# scripts/package.sh builds it in Release and writes it into dist/.

# The manual page and the change log carry the project's version and are
# installed compressed, without a time stamp, so that the same sources give
# the same package.
find_program(GZIP_PROGRAM gzip)
if(NOT GZIP_PROGRAM)
  message(FATAL_ERROR "gzip not found; install the gzip package")
endif()
set(compressed_docs)
foreach(doc dialclock.1 changelog)
  configure_file(data/${doc}.in ${CMAKE_BINARY_DIR}/package/${doc} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/${doc}.gz
    COMMAND ${GZIP_PROGRAM} -9 --no-name --force --keep ${CMAKE_BINARY_DIR}/package/${doc}
    DEPENDS ${CMAKE_BINARY_DIR}/package/${doc}
    COMMENT "Compressing ${doc}"
    VERBATIM)
  list(APPEND compressed_docs ${CMAKE_BINARY_DIR}/package/${doc}.gz)
endforeach()
add_custom_target(dialclock_docs ALL DEPENDS ${compressed_docs})
install(FILES ${CMAKE_BINARY_DIR}/package/dialclock.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dialclock)
set(CPACK_PACKAGE_VENDOR "dialclock maintainers")
set(CPACK_PACKAGE_CONTACT "dialclock maintainers <maintainers@users.noreply.c-seed-fb35c911.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the program links, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# --zone reads the time zones of the system's zone database.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS tzdata)
# The first line is the synopsis, the rest the extended description; CPack
# indents the lines as the control file wants them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "analog clock whose window is the clock face
dialclock shows an analog clock on the desktop, X11 or Wayland. Its
frameless window is the 600 x 600 pixel face itself: minute ticks, hour
marks, the date in the user's locale and three hands, with the desktop
showing through everywhere else. It can be placed with -geometry, kept
above or below other windows and moved by dragging with the right mouse
button.")
include(CPack)
