# The native side of the Windows build, in a build for the build machine
# configured with -DDIALCLOCK_WIN32_HOST_TOOLS=ON: the tests that look at
# Wine's windows from the X server's side. The pictures the program's icon
# file holds come from dialclock_face_icon_export, which every native build
# has (cmake/FaceIcons.cmake); the cross builds run it and assemble the icon
# file with icotool (cmake/Win32.cmake).

# Wine's windows as the X server sees them. The test starts its own X
# server and runs the Windows programs under Wine; it is told where they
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
  # The X server's count of a client's resources, which x_look reads.
  if(NOT TARGET PkgConfig::XRES)
    dialclock_require_package(XRES xres libxres-dev)
  endif()
  add_executable(wine_window_tests tests/win32/wine_window_test.cpp tests/x11/x_server.cpp tests/x11/x_look.cpp
    tests/x11/face_look.cpp tests/support/contrast.cpp)
  target_include_directories(wine_window_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
  target_link_libraries(wine_window_tests PRIVATE dialclock_icon_image PkgConfig::X11 PkgConfig::XEXT
    PkgConfig::XRES GTest::gtest_main)
  # XTest, to drag the clock with the pointer.
  find_library(XTST_LIBRARY Xtst)
  if(NOT XTST_LIBRARY)
    message(FATAL_ERROR "libXtst not found; install the libxtst-dev package")
  endif()
  target_link_libraries(wine_window_tests PRIVATE ${XTST_LIBRARY})
endif()
