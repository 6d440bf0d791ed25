# The clock as a desktop application: the program, a desktop entry that
# launches it and the form's icon as a PNG, installed under any prefix with
#   cmake --install build [--prefix DIR]
# after the default build target has run (it writes the icon).
include(GNUInstallDirs)

# The icon's pixels come from the form resource through the core's own
# parser and colour table (dialclock_icon_image), without a backend.
add_executable(dialclock_icon_export tools/icon_export.cpp)
target_link_libraries(dialclock_icon_export PRIVATE dialclock_icon_image)

set(DIALCLOCK_ICON_PNG ${CMAKE_BINARY_DIR}/dialclock.png)
add_custom_command(OUTPUT ${DIALCLOCK_ICON_PNG}
  COMMAND dialclock_icon_export ${FORM_SOURCE} ${DIALCLOCK_ICON_PNG}
  DEPENDS dialclock_icon_export ${FORM_SOURCE}
  COMMENT "Writing the form's icon to dialclock.png"
  VERBATIM)
add_custom_target(dialclock_icon ALL DEPENDS ${DIALCLOCK_ICON_PNG})

install(TARGETS dialclock_program RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/dialclock.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The desktop entry names the icon "dialclock"; the theme lookup finds it by
# that name under the size it was drawn for.
install(FILES ${DIALCLOCK_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
