# The locales the date-line tests run in, built into the build folder so no
# test relies on the machine's own: glibc (and Wine, which takes the user's
# locale from it) finds them through LOCPATH.
#   dialclock_test_locales(TARGET DIR)
# makes the target TARGET, part of the default build, that builds them in DIR.
function(dialclock_test_locales target dir)
  set(stamps)
  foreach(loc de_DE hu_HU ja_JP en_US)
    set(stamp ${dir}/${loc}.UTF-8/LC_TIME)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/make-locale.sh ${loc} ${dir}
      COMMENT "Building the ${loc}.UTF-8 locale for the tests"
      VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${stamps})
endfunction()
