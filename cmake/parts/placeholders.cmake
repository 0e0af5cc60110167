# Placeholders (port/core/pending.h): the game libraries hold no stale placeholder and no weak data,
# and the check itself catches both (tests/tools/check_placeholders_test.sh).
if(ZARNOTH_TESTS)
  add_test(NAME game_placeholders_are_live
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-placeholders.sh ${CMAKE_BINARY_DIR})
  add_test(NAME placeholder_check_catches_stale_and_weak_data
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/check_placeholders_test.sh
                   ${CMAKE_SOURCE_DIR}/tools/check-placeholders.sh ${CMAKE_CXX_COMPILER}
                   ${CMAKE_BINARY_DIR}/test-tmp/check-placeholders)
endif()
