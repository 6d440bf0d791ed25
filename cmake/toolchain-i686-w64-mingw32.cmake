# Cross-compiles for 32-bit Windows with Debian's MinGW-w64:
#   cmake -S . -B build-win32-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
# The posix thread model gives the C++ library the std::mutex that
# GoogleTest locks with, which the win32 thread model lacks; the programs
# link statically, so the thread library it brings costs no DLL.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(DIALCLOCK_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${DIALCLOCK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DIALCLOCK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DIALCLOCK_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW tree only; programs (the host
# tools the build runs) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${DIALCLOCK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
