# The Windows tests. Included by the top-level CMakeLists in a Windows
# build with DIALCLOCK_TESTS, after Win32.cmake, whose backend, link options
# and resources they use.
#
# Configured with -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 (as
# scripts/test-windows.sh does), the build registers them with CTest, and
#   DISPLAY=:N ctest --test-dir build-win32-x86_64
# runs them under Wine on that X server, in a Wine prefix of the build's own.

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
# backend models on GDI), the clock's face, and the time zones, whose file
# leaves out here the tests of TZ as the C library reads it and adds those
# of Windows' own zone names. Beside them, the tests of the backend itself.
# The executable carries the program's resources, so that the icon the
# build writes can be read back through the system.
add_executable(win32_tests
  tests/shape/Reg_test.cpp
  tests/classlib/canvas_test.cpp
  tests/platform/software_region_test.cpp
  tests/app/Main1_test.cpp
  tests/platform/time_zone_test.cpp
  tests/win32/win32_bitmap_test.cpp
  tests/win32/win32_system_test.cpp
  tests/win32/win32_window_test.cpp
  tests/win32/win32_seen_test.cpp
  tests/win32/win32_stacking_test.cpp
  tests/win32/win32_files_test.cpp
  ${DIALCLOCK_RC}
)
target_link_libraries(win32_tests PRIVATE win32_test_support dialclock dialclock_win32 win32_test_controls
  gtest_main)
target_link_options(win32_tests PRIVATE ${DIALCLOCK_WIN32_LINK_OPTIONS})
add_dependencies(win32_tests dialclock_win32_icon)

# The clock's window at a fixed time, for the tests that look at it from
# the X server's side: it writes the face's opaque pixels to a file and
# runs until it is closed.
add_executable(wine_window_probe WIN32 tests/win32/wine_window_probe.cpp)
target_link_libraries(wine_window_probe PRIVATE dialclock dialclock_win32)
target_link_options(wine_window_probe PRIVATE ${DIALCLOCK_WIN32_LINK_OPTIONS})

# Tells every window that the user switched between light and dark apps.
add_executable(wine_colour_set_change WIN32 tests/win32/wine_colour_set_change.cpp)
target_link_options(wine_colour_set_change PRIVATE ${DIALCLOCK_WIN32_LINK_OPTIONS})

# ---------------------------------------------------------------------------
# Running them under Wine.

if(CMAKE_CROSSCOMPILING_EMULATOR)
  enable_testing()
  include(GoogleTest)

  include(${CMAKE_SOURCE_DIR}/cmake/TestLocales.cmake)
  dialclock_test_locales(win32_test_locales ${CMAKE_BINARY_DIR}/locales)

  # Each test program runs through tests/win32/wine-run.sh, which gives it
  # the build's Wine prefix and locales.
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 wine)
  get_filename_component(wine_dir ${wine} DIRECTORY)
  set(wineserver ${wine_dir}/wineserver)
  set(wine_run ${CMAKE_SOURCE_DIR}/tests/win32/wine-run.sh ${CMAKE_BINARY_DIR} ${wine})
  set_property(TARGET win32_tests PROPERTY CROSSCOMPILING_EMULATOR ${wine_run})

  # One CTest entry per test case: a Wine process starts in a fraction of a
  # second once the prefix's server runs, and a crash or hang then costs one
  # case, not the program. The tests share the screen and the prefix, so
  # they run one at a time.
  gtest_discover_tests(win32_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES RESOURCE_LOCK wine)

  # The locale tests again in the other locales they know.
  foreach(loc de_DE hu_HU ja_JP)
    add_test(NAME win32_locale_${loc} COMMAND win32_tests
      --gtest_filter=Win32Locale.*:DrawFaceTest.DateLineInTheUsersLocale)
    set_tests_properties(win32_locale_${loc} PROPERTIES
      ENVIRONMENT DIALCLOCK_TEST_LOCALE=${loc}.UTF-8
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      RESOURCE_LOCK wine)
  endforeach()

  # The system's own zone when none is named: Wine sets it from TZ, and the
  # test is told which zone of its table that is.
  add_test(NAME win32_system_zone_new_york COMMAND win32_tests
    --gtest_filter=TimeZoneTest.TheSystemsOwnZoneIsInUseWhenNoneIsNamed)
  set_tests_properties(win32_system_zone_new_york PROPERTIES
    ENVIRONMENT "TZ=America/New_York;DIALCLOCK_TEST_SYSTEM_ZONE=America/New_York"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    RESOURCE_LOCK wine)

  # Wine's windows as the X server sees them: a native program of the host
  # tools' build, which starts its own X server and runs these programs.
  if(DIALCLOCK_HOST_TOOLS_DIR AND EXISTS ${DIALCLOCK_HOST_TOOLS_DIR}/wine_window_tests)
    add_test(NAME wine_window_tests COMMAND ${wine_run} ${DIALCLOCK_HOST_TOOLS_DIR}/wine_window_tests)
    set_tests_properties(wine_window_tests PROPERTIES
      ENVIRONMENT "DIALCLOCK_WINE=${wine};DIALCLOCK_WINESERVER=${wineserver};DIALCLOCK_WIN32_PROBE=$<TARGET_FILE:wine_window_probe>;DIALCLOCK_WIN32_COLOUR_SET_CHANGE=$<TARGET_FILE:wine_colour_set_change>;DIALCLOCK_WIN32_PROGRAM=$<TARGET_FILE:dialclock_program>"
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      RESOURCE_LOCK wine)
  endif()
endif()

# The icon file's entries, listed with icotool on the build machine.
add_test(NAME WindowsIconEntries
  COMMAND ${CMAKE_COMMAND} -DICOTOOL=${ICOTOOL} -DICO=${DIALCLOCK_ICO}
          -P ${CMAKE_SOURCE_DIR}/tests/win32/ico_entries.cmake)
