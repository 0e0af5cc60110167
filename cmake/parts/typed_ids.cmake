# The battle's id spaces (fighter flags, input predicates, action ids, pad bits) are typed: the
# named ids compile, a bare number in their place does not; and no game source calls them with
# a bare number, keeps its own copy of pi or names a constant by its value.
if(ZARNOTH_TESTS)
  foreach(case named flag_number flag_range_numbers act_flag_number pred_number test_action_number queue_number
               queue_second_number act_id_from_int)
    add_test(NAME typed_ids_${case}
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -Wall -I${CMAKE_SOURCE_DIR}/include
                     -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/port/include -I${CMAKE_BINARY_DIR}/generated
                     -I${CMAKE_SOURCE_DIR}/common/include
                     -DCASE_${case} ${CMAKE_SOURCE_DIR}/tests/battle/typed_ids_compile.cc)
    # A refused case must fail on the id's type, not on anything else (a header not found).
    if(NOT case STREQUAL "named")
      set_tests_properties(typed_ids_${case} PROPERTIES
                           PASS_REGULAR_EXPRESSION "error: (cannot convert|invalid conversion from) [^ ]*int[^ ]* to [^ ]*Btl"
                           FAIL_REGULAR_EXPRESSION "fatal error")
    endif()
  endforeach()
  add_test(NAME typed_ids_no_bare_numbers
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-typed-ids.sh ${CMAKE_SOURCE_DIR})
  # The check itself catches constants named by their value (tests/tools/check_typed_ids_test.sh).
  add_test(NAME typed_ids_check_catches_value_names
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/check_typed_ids_test.sh
                   ${CMAKE_SOURCE_DIR}/tools/check-typed-ids.sh ${CMAKE_BINARY_DIR}/test-tmp/check-typed-ids)
endif()
