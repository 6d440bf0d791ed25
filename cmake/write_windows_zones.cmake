# Writes the rows of the table of IANA zone names and the Windows zone keys
# they stand for, sorted by name, from the Unicode CLDR (run at build time
# by WindowsZones.cmake):
#   cmake -DWINDOWS_ZONES=.../windowsZones.xml -DZONE_ALIASES=.../timezone.xml
#         -DOUTPUT=.../windows_zones.inc -P write_windows_zones.cmake
#
# Each mapZone of windowsZones.xml gives a Windows zone ("other") and the
# IANA names of its places in one territory ("type", a list separated by
# spaces). Every name listed takes its zone's key; a name listed for two
# zones takes the one whose territory is 001 (the zone as a whole, CLDR's
# canonical pairing), and two other pairings that disagree stop the build.
# A name CLDR knows only as an alias of one of its zones (timezone.xml:
# "Asia/Katmandu Asia/Kathmandu", the first being the name windowsZones.xml
# uses) takes the key of the first of its aliases that has one.

foreach(variable WINDOWS_ZONES ZONE_ALIASES OUTPUT)
  if(NOT ${variable})
    message(FATAL_ERROR "write_windows_zones.cmake: ${variable} not given")
  endif()
endforeach()

# The elements `tag` of an XML file, without those inside comments; a
# file without any is not the one expected. A semicolon, which would split
# a CMake list, becomes a character no name may hold, so that the check of
# the names below stops on it.
function(read_elements file tag out)
  file(READ ${file} text)
  string(REGEX REPLACE "<!--([^-]|-[^-])*-->" "" text "${text}")
  string(REPLACE ";" "|" text "${text}")
  string(REGEX MATCHALL "<${tag}[ \t\r\n][^>]*>" elements "${text}")
  if(NOT elements)
    message(FATAL_ERROR "${file}: no ${tag} elements")
  endif()
  set(${out} "${elements}" PARENT_SCOPE)
endfunction()

# The value of an attribute of an element, or empty. Names and keys are
# written into C++ string literals, so a value with any other character
# than those of the zone names and keys of today stops the build.
function(attribute element name file out)
  set(value "")
  if(element MATCHES "[ \t\r\n]${name}=\"([^\"]*)\"")
    set(value "${CMAKE_MATCH_1}")
  endif()
  if(NOT value MATCHES "^[A-Za-z0-9 /_+().-]*$")
    message(FATAL_ERROR "${file}: unexpected character in ${name}=\"${value}\"")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The pairings of windowsZones.xml: world_NAME holds the key of territory
# 001, local_NAME that of another territory.
read_elements(${WINDOWS_ZONES} mapZone map_zones)
set(names "")
foreach(map_zone IN LISTS map_zones)
  attribute("${map_zone}" other ${WINDOWS_ZONES} key)
  attribute("${map_zone}" territory ${WINDOWS_ZONES} territory)
  attribute("${map_zone}" type ${WINDOWS_ZONES} type)
  string(REGEX MATCHALL "[^ ]+" listed "${type}")
  if(key STREQUAL "" OR NOT listed)
    message(FATAL_ERROR "${WINDOWS_ZONES}: a mapZone without its zone or names: ${map_zone}")
  endif()
  if(territory STREQUAL "001")
    set(kind world)
  else()
    set(kind local)
  endif()
  foreach(name IN LISTS listed)
    if(DEFINED ${kind}_${name} AND NOT ${kind}_${name} STREQUAL key)
      if(kind STREQUAL "world")
        message(FATAL_ERROR "${WINDOWS_ZONES}: '${name}' is the zone of both '${world_${name}}' and '${key}'")
      endif()
      set(disputed_${name} "'${local_${name}}' and '${key}'")
    endif()
    set(${kind}_${name} "${key}")
    list(APPEND names "${name}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
foreach(name IN LISTS names)
  if(DEFINED world_${name})
    set(key_${name} "${world_${name}}")
  elseif(DEFINED disputed_${name})
    message(FATAL_ERROR "${WINDOWS_ZONES}: '${name}' is paired with ${disputed_${name}}, neither for territory 001")
  else()
    set(key_${name} "${local_${name}}")
  endif()
endforeach()

# The other names of each zone.
read_elements(${ZONE_ALIASES} type types)
set(aliases "")
foreach(type IN LISTS types)
  attribute("${type}" alias ${ZONE_ALIASES} alias_list)
  string(REGEX MATCHALL "[^ ]+" same_zone "${alias_list}")
  set(key "")
  foreach(name IN LISTS same_zone)
    if(DEFINED key_${name})
      set(key "${key_${name}}")
      break()
    endif()
  endforeach()
  if(key STREQUAL "")
    continue()
  endif()
  foreach(name IN LISTS same_zone)
    if(NOT DEFINED key_${name})
      set(key_${name} "${key}")
      list(APPEND aliases "${name}")
    endif()
  endforeach()
endforeach()
list(APPEND names ${aliases})

# The rows, in the byte order of the names: the backend looks a name up by
# bisection, and checks the order when it is compiled.
list(SORT names)
list(LENGTH names count)
# The versions windowsZones.xml gives, for the reader of the rows.
file(READ ${WINDOWS_ZONES} text)
set(windows_version "?")
set(iana_version "?")
if(text MATCHES "<mapTimezones[^>]*[ \t\r\n]otherVersion=\"([^\"]*)\"")
  set(windows_version "${CMAKE_MATCH_1}")
endif()
if(text MATCHES "<mapTimezones[^>]*[ \t\r\n]typeVersion=\"([^\"]*)\"")
  set(iana_version "${CMAKE_MATCH_1}")
endif()
string(CONCAT rows
  "// Written at build time by cmake/write_windows_zones.cmake from the\n"
  "// Unicode CLDR's windowsZones.xml (Windows zones ${windows_version}, IANA names of\n"
  "// tzdata ${iana_version}) and bcp47/timezone.xml: ${count} IANA zone names, each\n"
  "// with the key of its Windows zone. Copyright (c) Unicode, Inc.; the\n"
  "// licence is in third_party/unicode-cldr/.\n")
foreach(name IN LISTS names)
  string(APPEND rows "{\"${name}\", \"${key_${name}}\"},\n")
endforeach()
file(WRITE ${OUTPUT} "${rows}")
