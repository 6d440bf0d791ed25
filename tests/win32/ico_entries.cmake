# The program's icon file as the build assembles it: its directory listed
# by icotool, entry by entry, smallest first, and the 256-pixel picture
# stored as a PNG file. Run as
#   cmake -DICOTOOL=/usr/bin/icotool -DICO=dialclock.ico -P ico_entries.cmake
execute_process(COMMAND ${ICOTOOL} --list ${ICO}
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "icotool cannot list ${ICO}: ${errors}")
endif()
set(expected
  "--icon --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0"
  "--icon --index=2 --width=24 --height=24 --bit-depth=32 --palette-size=0"
  "--icon --index=3 --width=32 --height=32 --bit-depth=32 --palette-size=0"
  "--icon --index=4 --width=48 --height=48 --bit-depth=32 --palette-size=0"
  "--icon --index=5 --width=256 --height=256 --bit-depth=32 --palette-size=0")
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" entries "${listing}")
if(NOT entries STREQUAL expected)
  string(REPLACE ";" "\n" expected_text "${expected}")
  message(FATAL_ERROR "${ICO} holds\n${listing}\ninstead of\n${expected_text}")
endif()

# The directory: a six-byte header, then sixteen bytes an entry whose last
# four are the picture's offset in the file, least significant byte first;
# the fifth entry's offset is bytes 82 to 85.
file(READ ${ICO} directory LIMIT 86 HEX)
string(SUBSTRING "${directory}" 164 8 offset_hex)
set(offset 0)
foreach(at 6 4 2 0)
  string(SUBSTRING "${offset_hex}" ${at} 2 byte)
  math(EXPR offset "${offset} * 256 + 0x${byte}")
endforeach()
file(READ ${ICO} signature OFFSET ${offset} LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "the 256-pixel picture at ${offset} is not a PNG file: it starts ${signature}")
endif()
