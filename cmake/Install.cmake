# The clock as a desktop application: the program, a desktop entry that
# launches it and its icons, installed under any prefix with
#   cmake --install build [--prefix DIR]
# after the default build target has run (it writes the icons).
include(GNUInstallDirs)

install(TARGETS dialclock_program RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/dialclock.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icons, written by dialclock_face_icon_export (cmake/FaceIcons.cmake):
# the clock's small design up to 48 pixels, the 32 the window's own icon,
# and the face above. The desktop entry names the icon "dialclock"; the
# theme lookup finds it by that name under the size it was drawn for.
set(DIALCLOCK_THEME_ICON_SIZES 16 24 32 48 64 128 256)
set(DIALCLOCK_FACE_ICON_DIR ${CMAKE_BINARY_DIR}/face-icons)
set(face_icon_pngs)
foreach(size ${DIALCLOCK_THEME_ICON_SIZES})
  list(APPEND face_icon_pngs ${DIALCLOCK_FACE_ICON_DIR}/dialclock-${size}.png)
endforeach()
add_custom_command(OUTPUT ${face_icon_pngs}
  COMMAND dialclock_face_icon_export ${DIALCLOCK_FACE_ICON_DIR} ${DIALCLOCK_THEME_ICON_SIZES}
  DEPENDS dialclock_face_icon_export
  COMMENT "Drawing the desktop's icons"
  VERBATIM)
add_custom_target(dialclock_face_icons ALL DEPENDS ${face_icon_pngs})
foreach(size ${DIALCLOCK_THEME_ICON_SIZES})
  install(FILES ${DIALCLOCK_FACE_ICON_DIR}/dialclock-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME dialclock.png)
endforeach()
