# The tests and the benchmarks are built when the libraries they need are
# found, so that the program itself builds on a machine without them.
#   DIALCLOCK_TESTS       AUTO (default): when GoogleTest is found; ON: a
#   DIALCLOCK_BENCHMARKS  missing library is a configure error that names the
#                         package to install; OFF: never.
# Afterwards both names hold ON or OFF for the rest of the configuration.

set(DIALCLOCK_TESTS AUTO CACHE STRING "Build the tests: AUTO (when GoogleTest is found), ON or OFF")
set_property(CACHE DIALCLOCK_TESTS PROPERTY STRINGS AUTO ON OFF)
set(DIALCLOCK_BENCHMARKS AUTO CACHE STRING
  "Build the benchmarks: AUTO (when Google Benchmark is found), ON or OFF")
set_property(CACHE DIALCLOCK_BENCHMARKS PROPERTY STRINGS AUTO ON OFF)

# Sets `variable` to ON or OFF from its setting and whether `found` holds;
# `what` and `debian_package` name the library in the error.
function(dialclock_resolve_optional variable found what debian_package)
  string(TOUPPER "${${variable}}" setting)
  if(setting STREQUAL "AUTO")
    if(found)
      set(${variable} ON PARENT_SCOPE)
    else()
      message(STATUS "${what} not found: ${variable} is OFF (install the ${debian_package} package to build them)")
      set(${variable} OFF PARENT_SCOPE)
    endif()
  elseif(${variable})
    if(NOT found)
      message(FATAL_ERROR "${variable} is ON but ${what} was not found; install the ${debian_package} package")
    endif()
    set(${variable} ON PARENT_SCOPE)
  else()
    set(${variable} OFF PARENT_SCOPE)
  endif()
endfunction()

if(WIN32)
  # The cross build compiles GoogleTest from Debian's sources, and its
  # benchmark measures with its own clock.
  set(found FALSE)
  if(DIALCLOCK_TESTS AND EXISTS /usr/src/googletest/CMakeLists.txt)
    set(found TRUE)
  endif()
  dialclock_resolve_optional(DIALCLOCK_TESTS "${found}" "GoogleTest's sources" googletest)
  set(DIALCLOCK_BENCHMARKS OFF)
else()
  set(found FALSE)
  if(DIALCLOCK_TESTS)
    find_package(GTest QUIET)
    set(found ${GTest_FOUND})
  endif()
  dialclock_resolve_optional(DIALCLOCK_TESTS "${found}" "GoogleTest" libgtest-dev)
  set(found FALSE)
  if(DIALCLOCK_BENCHMARKS)
    find_package(benchmark QUIET)
    set(found ${benchmark_FOUND})
  endif()
  dialclock_resolve_optional(DIALCLOCK_BENCHMARKS "${found}" "Google Benchmark" libbenchmark-dev)
endif()
unset(found)
