# The Windows zone key each IANA zone name stands for, for --zone on
# Windows: written at build time from the Unicode CLDR, which Debian's
# unicode-cldr-core ships, into rows of C++ in the build folder
# (generated/platform/win32/windows_zones.inc), which the backend's
# win32_time.cpp includes. Included by Win32.cmake.
#
# windowsZones.xml pairs each Windows zone with the IANA names of its
# places; CLDR writes them as it first knew them ("Asia/Katmandu",
# "Asia/Calcutta"), so the names the zone database uses today come from the
# aliases CLDR lists for each of its zones (bcp47/timezone.xml). The
# licence of both is kept in third_party/unicode-cldr/.
set(DIALCLOCK_CLDR_DIR /usr/share/unicode/cldr/common CACHE PATH
  "The common/ folder of the Unicode CLDR (Debian's unicode-cldr-core)")
set(DIALCLOCK_CLDR_WINDOWS_ZONES ${DIALCLOCK_CLDR_DIR}/supplemental/windowsZones.xml)
set(DIALCLOCK_CLDR_ZONE_ALIASES ${DIALCLOCK_CLDR_DIR}/bcp47/timezone.xml)
foreach(file ${DIALCLOCK_CLDR_WINDOWS_ZONES} ${DIALCLOCK_CLDR_ZONE_ALIASES})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} not found; install the unicode-cldr-core package "
      "(or point DIALCLOCK_CLDR_DIR at CLDR's common/ folder)")
  endif()
endforeach()

set(DIALCLOCK_WINDOWS_ZONES_TABLE ${CMAKE_BINARY_DIR}/generated/platform/win32/windows_zones.inc)
add_custom_command(OUTPUT ${DIALCLOCK_WINDOWS_ZONES_TABLE}
  COMMAND ${CMAKE_COMMAND} -DWINDOWS_ZONES=${DIALCLOCK_CLDR_WINDOWS_ZONES} -DZONE_ALIASES=${DIALCLOCK_CLDR_ZONE_ALIASES}
          -DOUTPUT=${DIALCLOCK_WINDOWS_ZONES_TABLE} -P ${CMAKE_SOURCE_DIR}/cmake/write_windows_zones.cmake
  DEPENDS ${DIALCLOCK_CLDR_WINDOWS_ZONES} ${DIALCLOCK_CLDR_ZONE_ALIASES} ${CMAKE_SOURCE_DIR}/cmake/write_windows_zones.cmake
  COMMENT "Writing the Windows zone of each IANA zone name from the CLDR"
  VERBATIM)
