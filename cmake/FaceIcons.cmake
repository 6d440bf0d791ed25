# Icons drawn from the clock's face itself, for the sizes the form's 32 x 32
# icon does not cover: the desktop's icon theme and the Windows icon file.
# The tool draws the face through the core and the headless backend, which
# needs no display, so it runs as a build step on the build machine; the
# pictures it writes are read by the install rules (cmake/Install.cmake) and
# by the Windows build (cmake/Win32.cmake), which assembles its icon file
# from them with icotool. Included by the top-level CMakeLists after
# dialclock_icon_image, whose PNG writer and file output it shares.
add_library(dialclock_face_icon STATIC tools/face_icon.cpp)
target_include_directories(dialclock_face_icon PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(dialclock_face_icon PUBLIC dialclock dialclock_headless dialclock_icon_image)

add_executable(dialclock_face_icon_export tools/face_icon_export.cpp)
target_link_libraries(dialclock_face_icon_export PRIVATE dialclock_face_icon)

# The form's own 32 x 32 icon as a PNG, for the desktop entry and the
# Windows icon file: its pixels come from the form resource through the
# core's own parser and colour table, without a backend.
add_executable(dialclock_icon_export tools/icon_export.cpp)
target_link_libraries(dialclock_icon_export PRIVATE dialclock_icon_image)
