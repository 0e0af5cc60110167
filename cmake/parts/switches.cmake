# The environment switch registry (port/include/port/core/switches.inc) against the sources: an
# unregistered QOR_/KRV_ name, a switch named by its text, or a registered switch read nowhere.
if(ZARNOTH_TESTS)
  add_test(NAME switches_are_registered
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-switches.sh ${CMAKE_SOURCE_DIR})
endif()
