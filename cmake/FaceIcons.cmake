# The clock's icons at the sizes of the desktop's icon theme and the Windows
# icon file: the small design (app/small_icon.h), the same the window shows
# as its icon, up to 48 pixels, and the face itself above. The tool draws
# the face through the core and the headless backend, which needs no
# display, so it runs as a build step on the build machine; the pictures it
# writes are read by the install rules (cmake/Install.cmake) and by the
# Windows build (cmake/Win32.cmake), which assembles its icon file from them
# with icotool. Included by the top-level CMakeLists after
# dialclock_icon_image, whose PNG writer and file output it shares.
add_library(dialclock_face_icon STATIC tools/face_icon.cpp)
target_include_directories(dialclock_face_icon PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(dialclock_face_icon PUBLIC dialclock dialclock_headless dialclock_icon_image)

add_executable(dialclock_face_icon_export tools/face_icon_export.cpp)
target_link_libraries(dialclock_face_icon_export PRIVATE dialclock_face_icon)
