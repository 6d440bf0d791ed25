# The Windows tests, run under Wine by scripts/test-windows.sh. Included by
# the top-level CMakeLists in a Windows build with DIALCLOCK_TESTS, after
# Win32.cmake, whose backend, link options and resources they use.

# GoogleTest from Debian's sources, built with the cross compiler.
set(googletest_source /usr/src/googletest)
if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
  message(FATAL_ERROR "${googletest_source} not found; install the googletest package")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The system's view of what the backend made; only tests link it.
add_library(win32_test_controls STATIC tests/win32/win32_test_controls.cpp)
target_include_directories(win32_test_controls PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(win32_test_controls PUBLIC dialclock_win32)

add_library(win32_test_support STATIC tests/support/test_support.cpp tests/win32/win32_test_support.cpp)
target_include_directories(win32_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(win32_test_support PUBLIC dialclock dialclock_win32 win32_test_controls gtest)
# Relative: Wine runs the tests in the build directory.
target_compile_definitions(win32_test_support PUBLIC TEST_OUTPUT_DIR="test-output")

# The portable tests that need no headless controls run here as they are,
# against GDI: the region unit, the region calls (which the software
# backend models on GDI) and the clock's face. Beside them, the tests of
# the backend itself. The executable carries the program's resources, so
# that the icon the build writes can be read back through the system.
add_executable(win32_tests
  tests/shape/Reg_test.cpp
  tests/platform/software_region_test.cpp
  tests/app/Main1_test.cpp
  tests/win32/win32_bitmap_test.cpp
  tests/win32/win32_face_test.cpp
  tests/win32/win32_system_test.cpp
  tests/win32/win32_test_main.cpp
  tests/win32/win32_window_test.cpp
  ${DIALCLOCK_RC}
)
target_link_libraries(win32_tests PRIVATE win32_test_support dialclock dialclock_win32 win32_test_controls gtest)
target_link_options(win32_tests PRIVATE ${DIALCLOCK_WIN32_LINK_OPTIONS})
add_dependencies(win32_tests dialclock_win32_icon)

# The clock's window at a fixed time, for the tests that look at it from
# the X server's side: it writes the face's opaque pixels to a file and
# runs until it is closed.
add_executable(wine_window_probe WIN32 tests/win32/wine_window_probe.cpp)
target_link_libraries(wine_window_probe PRIVATE dialclock dialclock_win32)
target_link_options(wine_window_probe PRIVATE ${DIALCLOCK_WIN32_LINK_OPTIONS})
