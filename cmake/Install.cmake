# The clock as a desktop application: the program, a desktop entry that
# launches it, the form's icon as a PNG and larger and smaller icons drawn
# from the face, installed under any prefix with
#   cmake --install build [--prefix DIR]
# after the default build target has run (it writes the icon).
include(GNUInstallDirs)

# The form's icon as a PNG, written by dialclock_icon_export
# (cmake/FaceIcons.cmake).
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

# The other sizes of the theme are drawn from the face (cmake/FaceIcons.cmake).
set(DIALCLOCK_THEME_ICON_SIZES 16 48 64 128 256)
set(DIALCLOCK_FACE_ICON_DIR ${CMAKE_BINARY_DIR}/face-icons)
set(face_icon_pngs)
foreach(size ${DIALCLOCK_THEME_ICON_SIZES})
  list(APPEND face_icon_pngs ${DIALCLOCK_FACE_ICON_DIR}/dialclock-${size}.png)
endforeach()
add_custom_command(OUTPUT ${face_icon_pngs}
  COMMAND dialclock_face_icon_export ${DIALCLOCK_FACE_ICON_DIR} ${DIALCLOCK_THEME_ICON_SIZES}
  DEPENDS dialclock_face_icon_export
  COMMENT "Drawing the desktop's icons from the face"
  VERBATIM)
add_custom_target(dialclock_face_icons ALL DEPENDS ${face_icon_pngs})
foreach(size ${DIALCLOCK_THEME_ICON_SIZES})
  install(FILES ${DIALCLOCK_FACE_ICON_DIR}/dialclock-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME dialclock.png)
endforeach()
