# The test line registry (port/include/port/core/test_lines.inc) against the sources: a registered
# line printed by its text, an unregistered krv line, test code or a test switch printing a line
# itself, or a registered line printed nowhere.
if(ZARNOTH_TESTS)
  add_test(NAME test_lines_are_registered
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-test-lines.sh ${CMAKE_SOURCE_DIR})
  # TEST_LINE checks its arguments against the registered text when compiling: the right ones
  # compile, a wrong type, a missing or an extra argument do not.
  foreach(case right wrong_type missing extra)
    add_test(NAME test_line_arguments_${case}
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -Wall -I${CMAKE_SOURCE_DIR}/port/include
                     -DCASE_${case} ${CMAKE_SOURCE_DIR}/tests/platform/test_line_arguments.cc)
    # A refused case must fail on the format check, not on anything else (a header not found).
    if(NOT case STREQUAL "right")
      set_tests_properties(test_line_arguments_${case} PROPERTIES
                           PASS_REGULAR_EXPRESSION "error: (format|too many arguments for format)"
                           FAIL_REGULAR_EXPRESSION "fatal error")
    endif()
  endforeach()
endif()
