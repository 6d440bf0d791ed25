# Icons drawn from the clock's face itself, for the sizes the form's 32 x 32
# icon does not cover: the desktop's icon theme and the Windows icon file.
# The tool draws the face through the core and the headless backend, which
# needs no display, so it runs as a build step on the build machine; the
# pictures it writes are read by the install rules (cmake/Install.cmake) and
# by the icon file's writer (cmake/Win32.cmake).
add_library(dialclock_face_icon STATIC tools/face_icon.cpp tools/pam.cpp tools/icon_image.cpp)
target_include_directories(dialclock_face_icon PUBLIC ${CMAKE_SOURCE_DIR})
if(NOT TARGET PkgConfig::ZLIB)
  dialclock_require_package(ZLIB zlib zlib1g-dev)
endif()
target_link_libraries(dialclock_face_icon PUBLIC dialclock headless PkgConfig::ZLIB)

add_executable(dialclock_face_icon_export tools/face_icon_export.cpp)
target_link_libraries(dialclock_face_icon_export PRIVATE dialclock_face_icon)
