# The Windows build: the win32 backend and dialclock.exe with its
# resources. Included by the top-level CMakeLists in a Windows build; its
# tests are in Win32Tests.cmake, the native tools it runs in
# Win32HostTools.cmake.
#
# A Windows build is a cross build from Linux with MinGW-w64:
#   cmake -S . -B build-win32-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
#   cmake --build build-win32-x86_64
# scripts/test-windows.sh builds both toolchains and runs the tests.
#
# The program's icon is written at build time from the form resource and
# from the face the core draws, by tools that run on the build machine, so
# they need a native build of their own. By default the cross build makes one in its host-tools directory
# (an ExternalProject of this same source tree); a script that builds several
# cross builds can make one native build and hand it to all of them with
#   -DDIALCLOCK_HOST_TOOLS_DIR=/path/to/native/build
# The same native build, configured with DIALCLOCK_WIN32_HOST_TOOLS=ON,
# also holds the tests that look at Wine's windows from the X server's side.
enable_language(RC)

# Windows programs carry their C and C++ runtimes inside, so that they need
# nothing beyond the system's own DLLs.
set(DIALCLOCK_WIN32_LINK_OPTIONS -static -static-libgcc -static-libstdc++)

# ---------------------------------------------------------------------------
# The backend.

add_library(dialclock_win32 STATIC
  platform/win32/win32_application.cpp
  platform/win32/win32_bitmap.cpp
  platform/win32/win32_color_scheme.cpp
  platform/win32/win32_files.cpp
  platform/win32/win32_loop.cpp
  platform/win32/win32_region.cpp
  platform/win32/win32_text.cpp
  platform/win32/win32_time.cpp
  platform/win32/win32_unicode.cpp
  platform/win32/win32_monitors.cpp
  platform/win32/win32_window.cpp
)
target_include_directories(dialclock_win32 PUBLIC ${CMAKE_SOURCE_DIR})
# advapi32 reads the registry: the desktop's light or dark preference.
target_link_libraries(dialclock_win32 PUBLIC user32 gdi32 advapi32)

# ---------------------------------------------------------------------------
# The program's icon, its pictures written by the native exporters and put
# together by icotool.

set(DIALCLOCK_HOST_TOOLS_DIR "" CACHE PATH
  "A native build configured with -DDIALCLOCK_WIN32_HOST_TOOLS=ON; empty to build one in host-tools")
if(DIALCLOCK_HOST_TOOLS_DIR)
  set(DIALCLOCK_ICON_EXPORT ${DIALCLOCK_HOST_TOOLS_DIR}/dialclock_icon_export)
  set(DIALCLOCK_FACE_ICON_EXPORT ${DIALCLOCK_HOST_TOOLS_DIR}/dialclock_face_icon_export)
  foreach(tool ${DIALCLOCK_ICON_EXPORT} ${DIALCLOCK_FACE_ICON_EXPORT})
    if(NOT EXISTS ${tool})
      message(FATAL_ERROR "${tool} not found; build the targets dialclock_icon_export and "
        "dialclock_face_icon_export there first")
    endif()
  endforeach()
  set(DIALCLOCK_ICON_EXPORT_DEPENDS ${DIALCLOCK_ICON_EXPORT} ${DIALCLOCK_FACE_ICON_EXPORT})
else()
  include(ExternalProject)
  set(host_tools_dir ${CMAKE_BINARY_DIR}/host-tools)
  set(DIALCLOCK_ICON_EXPORT ${host_tools_dir}/dialclock_icon_export)
  set(DIALCLOCK_FACE_ICON_EXPORT ${host_tools_dir}/dialclock_face_icon_export)
  # No toolchain file is passed on, so this build uses the machine's own
  # compiler. It is rebuilt every time; when nothing changed that is a
  # quick check, and a changed form or exporter is never missed.
  ExternalProject_Add(dialclock_host_tools
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${host_tools_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DDIALCLOCK_WIN32_HOST_TOOLS=ON -DDIALCLOCK_WIN32_WINDOW_TESTS=OFF
               -DDIALCLOCK_X11=OFF -DDIALCLOCK_TESTS=OFF -DDIALCLOCK_BENCHMARKS=OFF
    # The outer make's job server does not reach this command, so its
    # settings are dropped rather than have the inner make warn about them.
    BUILD_COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS
                  ${CMAKE_COMMAND} --build <BINARY_DIR> --target dialclock_icon_export dialclock_face_icon_export
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${DIALCLOCK_ICON_EXPORT} ${DIALCLOCK_FACE_ICON_EXPORT})
  set(DIALCLOCK_ICON_EXPORT_DEPENDS dialclock_host_tools ${DIALCLOCK_ICON_EXPORT} ${DIALCLOCK_FACE_ICON_EXPORT})
endif()

find_program(ICOTOOL icotool)
if(NOT ICOTOOL)
  message(FATAL_ERROR "icotool not found; install the icoutils package")
endif()

set(DIALCLOCK_RESOURCE_DIR ${CMAKE_BINARY_DIR}/generated/resources)
set(DIALCLOCK_ICO ${DIALCLOCK_RESOURCE_DIR}/dialclock.ico)
# The form's 32 x 32 picture in sixteen colours (four bits a pixel, a
# one-bit mask for its transparent pixels), and beside it the face drawn at
# 16 and 48 pixels as bitmaps of 32 bits a pixel with their alpha, and at
# 256 pixels kept as the PNG file it is; smallest first.
set(face_icon_dir ${DIALCLOCK_RESOURCE_DIR}/face-icons)
set(form_icon_png ${DIALCLOCK_RESOURCE_DIR}/form-icon.png)
add_custom_command(OUTPUT ${DIALCLOCK_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIALCLOCK_RESOURCE_DIR}
  COMMAND ${DIALCLOCK_FACE_ICON_EXPORT} ${face_icon_dir} 16 48 256
  COMMAND ${DIALCLOCK_ICON_EXPORT} ${FORM_SOURCE} ${form_icon_png}
  COMMAND ${ICOTOOL} --create --output=${DIALCLOCK_ICO}
    --bit-depth=32 ${face_icon_dir}/dialclock-16.png
    --bit-depth=4 ${form_icon_png}
    --bit-depth=32 ${face_icon_dir}/dialclock-48.png
    --raw=${face_icon_dir}/dialclock-256.png
  DEPENDS ${FORM_SOURCE} ${DIALCLOCK_ICON_EXPORT_DEPENDS}
  COMMENT "Writing the program's icon to dialclock.ico"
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
target_link_libraries(dialclock_program PRIVATE dialclock dialclock_win32)
target_link_options(dialclock_program PRIVATE ${DIALCLOCK_WIN32_LINK_OPTIONS})
add_dependencies(dialclock_program dialclock_win32_icon)

# ---------------------------------------------------------------------------
# The benchmark, run under Wine by bench/run-windows.sh.

add_executable(bench_windows bench/bench_windows.cpp)
target_link_libraries(bench_windows PRIVATE dialclock dialclock_win32)
target_link_options(bench_windows PRIVATE ${DIALCLOCK_WIN32_LINK_OPTIONS})
