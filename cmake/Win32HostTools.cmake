# The native side of the Windows build, in a build for the build machine
# configured with -DDIALCLOCK_WIN32_HOST_TOOLS=ON: the icon file's writer
# the cross builds run, and the tests that look at Wine's windows from the X
# server's side. Included by the top-level CMakeLists. The pictures of the
# face that the icon file holds come from dialclock_face_icon_export, which
# every native build has (cmake/FaceIcons.cmake); the cross builds run both.

# The program's .ico file, for the Windows resources: the form's icon, read
# through the core's own form parser and colour table, in sixteen colours,
# with the pictures of the face beside it.
add_executable(dialclock_ico_export tools/ico_export.cpp)
target_link_libraries(dialclock_ico_export PRIVATE dialclock_icon_image)

# Wine's windows as the X server sees them. The test starts its own X
# server and runs the Windows programs under wine64; it is told where they
# are when it runs, so this build does not depend on the cross builds.
option(DIALCLOCK_WIN32_WINDOW_TESTS "Build the tests of Wine's windows on X" ON)
if(DIALCLOCK_WIN32_WINDOW_TESTS)
  find_package(GTest REQUIRED)
  if(NOT TARGET PkgConfig::X11)
    dialclock_require_package(X11 x11 libx11-dev)
  endif()
  if(NOT TARGET PkgConfig::XEXT)
    dialclock_require_package(XEXT xext libxext-dev)
  endif()
  # The X helpers the tests share also count a client's resources.
  if(NOT TARGET PkgConfig::XRES)
    dialclock_require_package(XRES xres libxres-dev)
  endif()
  add_executable(wine_window_tests tests/win32/wine_window_test.cpp tests/x11/x_server.cpp tests/x11/x_look.cpp)
  target_include_directories(wine_window_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
  target_link_libraries(wine_window_tests PRIVATE dialclock_icon_image PkgConfig::X11 PkgConfig::XEXT
    PkgConfig::XRES GTest::gtest_main)
  target_compile_definitions(wine_window_tests PRIVATE DIALCLOCK_FORM_SOURCE="${FORM_SOURCE}")
  # XTest, to drag the clock with the pointer.
  find_library(XTST_LIBRARY Xtst)
  if(NOT XTST_LIBRARY)
    message(FATAL_ERROR "libXtst not found; install the libxtst-dev package")
  endif()
  target_link_libraries(wine_window_tests PRIVATE ${XTST_LIBRARY})
endif()
