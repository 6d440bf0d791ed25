# Icons drawn from the clock's face itself, for the sizes the form's 32 x 32
# icon does not cover: the desktop's icon theme and the Windows icon file.
# The tool draws the face through the core and the headless backend, which
# needs no display, so it runs as a build step on the build machine; the
# pictures it writes are read by the install rules (cmake/Install.cmake) and,
# in a Windows build's native side (cmake/Win32HostTools.cmake), by the icon
# file's writer. Included by the top-level CMakeLists after
# dialclock_icon_image, whose PNG and PAM writers and file output it shares.
add_library(dialclock_face_icon STATIC tools/face_icon.cpp)
target_include_directories(dialclock_face_icon PUBLIC ${CMAKE_SOURCE_DIR})
if(NOT TARGET PkgConfig::ZLIB)
  dialclock_require_package(ZLIB zlib zlib1g-dev)
endif()
target_link_libraries(dialclock_face_icon PUBLIC dialclock dialclock_headless dialclock_icon_image PkgConfig::ZLIB)

add_executable(dialclock_face_icon_export tools/face_icon_export.cpp)
target_link_libraries(dialclock_face_icon_export PRIVATE dialclock_face_icon)
