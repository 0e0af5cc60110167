# The platform, the setup program and their shared code include no game header (but where a
# platform file implements an interface a game header declares; see the script).
if(ZARNOTH_TESTS)
  add_test(NAME platform_includes_no_game_header
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-platform-includes.sh ${CMAKE_SOURCE_DIR})
endif()
