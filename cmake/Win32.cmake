# The Windows build: the win32 backend, dialclock.exe with its resources,
# and the tests that run under Wine. Included by the top-level CMakeLists.
#
# A Windows build is a cross build from Linux with MinGW-w64:
#   cmake -S . -B build-win32-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
#   cmake --build build-win32-x86_64
# scripts/test-windows.sh builds both toolchains and runs the tests.
#
# The program's icon is written at build time from the form resource by a
# tool that runs on the build machine, so it needs a native build of its
# own. By default the cross build makes one in its host-tools directory
# (an ExternalProject of this same source tree); a script that builds several
# cross builds can make one native build and hand it to all of them with
#   -DDIALCLOCK_HOST_TOOLS_DIR=/path/to/native/build
# The same native build, configured with DIALCLOCK_WIN32_HOST_TOOLS=ON,
# also holds the tests that look at Wine's windows from the X server's side.

option(DIALCLOCK_WIN32_HOST_TOOLS "Build the native tools and tests the Windows build uses" OFF)

if(NOT WIN32)
  if(NOT DIALCLOCK_WIN32_HOST_TOOLS)
    return()
  endif()

  # The form's icon as a 16-colour .ico file, for the Windows resources.
  # The pixels come through the core's own form parser and colour table,
  # which need a backend to link; the headless one needs no display.
  add_library(dialclock_win32_icon_image STATIC tools/icon_image.cpp)
  target_include_directories(dialclock_win32_icon_image PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(dialclock_win32_icon_image PUBLIC dialclock headless)
  add_executable(dialclock_ico_export tools/ico_export.cpp)
  target_link_libraries(dialclock_ico_export PRIVATE dialclock_win32_icon_image)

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
    add_executable(wine_window_tests tests/win32/wine_window_test.cpp tests/x11/x_server.cpp tests/x11/x_look.cpp)
    target_include_directories(wine_window_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
    target_link_libraries(wine_window_tests PRIVATE dialclock_win32_icon_image PkgConfig::X11 PkgConfig::XEXT
      GTest::gtest_main)
    target_compile_definitions(wine_window_tests PRIVATE DIALCLOCK_FORM_SOURCE="${FORM_SOURCE}")
    # XTest, to drag the clock with the pointer.
    find_library(XTST_LIBRARY Xtst)
    if(NOT XTST_LIBRARY)
      message(FATAL_ERROR "libXtst not found; install the libxtst-dev package")
    endif()
    target_link_libraries(wine_window_tests PRIVATE ${XTST_LIBRARY})
  endif()
  return()
endif()

enable_language(RC)

# Windows programs carry their C and C++ runtimes inside, so that they need
# nothing beyond the system's own DLLs.
set(DIALCLOCK_WIN32_LINK_OPTIONS -static -static-libgcc -static-libstdc++)

# ---------------------------------------------------------------------------
# The backend.

add_library(win32 STATIC
  platform/win32/win32_application.cpp
  platform/win32/win32_bitmap.cpp
  platform/win32/win32_loop.cpp
  platform/win32/win32_region.cpp
  platform/win32/win32_text.cpp
  platform/win32/win32_time.cpp
  platform/win32/win32_unicode.cpp
  platform/win32/win32_window.cpp
)
target_include_directories(win32 PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(win32 PUBLIC user32 gdi32)

# ---------------------------------------------------------------------------
# The form's icon, written by the native exporter.

set(DIALCLOCK_HOST_TOOLS_DIR "" CACHE PATH
  "A native build configured with -DDIALCLOCK_WIN32_HOST_TOOLS=ON; empty to build one in host-tools")
if(DIALCLOCK_HOST_TOOLS_DIR)
  set(DIALCLOCK_ICO_EXPORT ${DIALCLOCK_HOST_TOOLS_DIR}/dialclock_ico_export)
  if(NOT EXISTS ${DIALCLOCK_ICO_EXPORT})
    message(FATAL_ERROR "${DIALCLOCK_ICO_EXPORT} not found; build the target dialclock_ico_export there first")
  endif()
  set(DIALCLOCK_ICO_EXPORT_DEPENDS ${DIALCLOCK_ICO_EXPORT})
else()
  include(ExternalProject)
  set(host_tools_dir ${CMAKE_BINARY_DIR}/host-tools)
  set(DIALCLOCK_ICO_EXPORT ${host_tools_dir}/dialclock_ico_export)
  # No toolchain file is passed on, so this build uses the machine's own
  # compiler. It is rebuilt every time; when nothing changed that is a
  # quick check, and a changed form or exporter is never missed.
  ExternalProject_Add(dialclock_host_tools
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${host_tools_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DDIALCLOCK_WIN32_HOST_TOOLS=ON -DDIALCLOCK_WIN32_WINDOW_TESTS=OFF
               -DDIALCLOCK_X11=OFF -DDIALCLOCK_TESTS=OFF -DDIALCLOCK_BENCHMARKS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target dialclock_ico_export
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${DIALCLOCK_ICO_EXPORT})
  set(DIALCLOCK_ICO_EXPORT_DEPENDS dialclock_host_tools ${DIALCLOCK_ICO_EXPORT})
endif()

set(DIALCLOCK_RESOURCE_DIR ${CMAKE_BINARY_DIR}/generated/resources)
set(DIALCLOCK_ICO ${DIALCLOCK_RESOURCE_DIR}/dialclock.ico)
add_custom_command(OUTPUT ${DIALCLOCK_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIALCLOCK_RESOURCE_DIR}
  COMMAND ${DIALCLOCK_ICO_EXPORT} ${FORM_SOURCE} ${DIALCLOCK_ICO}
  DEPENDS ${FORM_SOURCE} ${DIALCLOCK_ICO_EXPORT_DEPENDS}
  COMMENT "Writing the form's icon to dialclock.ico"
  VERBATIM)
add_custom_target(dialclock_win32_icon DEPENDS ${DIALCLOCK_ICO})

# The resource script names the icon and the manifest by file name; windres
# looks for them in the include directories.
set(DIALCLOCK_RC ${CMAKE_SOURCE_DIR}/app/resources/dialclock.rc)
set_source_files_properties(${DIALCLOCK_RC} PROPERTIES
  INCLUDE_DIRECTORIES "${DIALCLOCK_RESOURCE_DIR};${CMAKE_SOURCE_DIR}/app/resources"
  OBJECT_DEPENDS "${DIALCLOCK_ICO};${CMAKE_SOURCE_DIR}/app/resources/dialclock.manifest")

# ---------------------------------------------------------------------------
# The program.

add_executable(dialclock_program WIN32 app/main.cpp ${DIALCLOCK_RC})
set_target_properties(dialclock_program PROPERTIES OUTPUT_NAME dialclock)
target_link_libraries(dialclock_program PRIVATE dialclock win32)
target_link_options(dialclock_program PRIVATE ${DIALCLOCK_WIN32_LINK_OPTIONS})
add_dependencies(dialclock_program dialclock_win32_icon)

# ---------------------------------------------------------------------------
# Tests, run under Wine by scripts/test-windows.sh.

if(DIALCLOCK_TESTS)
  # GoogleTest from Debian's sources, built with the cross compiler.
  set(googletest_source /usr/src/googletest)
  if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
    message(FATAL_ERROR "${googletest_source} not found; install the googletest package")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # The system's view of what the backend made; only tests link it.
  add_library(win32_test_controls STATIC platform/win32/win32_test_controls.cpp)
  target_link_libraries(win32_test_controls PUBLIC win32)

  add_library(win32_test_support STATIC tests/support/test_support.cpp tests/win32/win32_test_support.cpp)
  target_include_directories(win32_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(win32_test_support PUBLIC dialclock win32 win32_test_controls gtest)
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
    tests/win32/win32_stacking_test.cpp
    ${DIALCLOCK_RC}
  )
  target_link_libraries(win32_tests PRIVATE win32_test_support dialclock win32 win32_test_controls gtest)
  target_link_options(win32_tests PRIVATE ${DIALCLOCK_WIN32_LINK_OPTIONS})
  add_dependencies(win32_tests dialclock_win32_icon)

  # The clock's window at a fixed time, for the tests that look at it from
  # the X server's side: it writes the face's opaque pixels to a file and
  # runs until it is closed.
  add_executable(wine_window_probe WIN32 tests/win32/wine_window_probe.cpp)
  target_link_libraries(wine_window_probe PRIVATE dialclock win32)
  target_link_options(wine_window_probe PRIVATE ${DIALCLOCK_WIN32_LINK_OPTIONS})
endif()

# ---------------------------------------------------------------------------
# The benchmark, run under Wine by bench/run-windows.sh.

add_executable(bench_windows bench/bench_windows.cpp)
target_link_libraries(bench_windows PRIVATE dialclock win32)
target_link_options(bench_windows PRIVATE ${DIALCLOCK_WIN32_LINK_OPTIONS})
