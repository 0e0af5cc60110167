# Exit statuses and diagnostic lines only through their calls (port/core/quit.h, port/core/log.h):
# no process end outside the exit module, no bare status from a program entry, no print of its own
# in game code; and the check itself catches each of these (tests/tools/check_exits_and_logs_test.sh).
if(ZARNOTH_TESTS)
  add_test(NAME exits_and_logs_go_through_their_calls
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-exits-and-logs.sh ${CMAKE_SOURCE_DIR})
  add_test(NAME exits_and_logs_check_catches_each_rule
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/check_exits_and_logs_test.sh
                   ${CMAKE_SOURCE_DIR}/tools/check-exits-and-logs.sh ${CMAKE_BINARY_DIR}/test-tmp/check-exits-and-logs)
endif()
