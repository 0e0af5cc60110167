# The release version, SHA-256 and hex unit (port/src/update/update_sign.cpp) is host code that
# both programs link: it leaves the game layer and becomes a small position-independent library
# that the shared code (zarnoth_common) brings to the game and to the setup program alike.
set(ZARNOTH_UPDATE_SIGN_SOURCE ${CMAKE_SOURCE_DIR}/port/src/update/update_sign.cpp)
get_target_property(gs_sources zarnoth_gs SOURCES)
list(REMOVE_ITEM gs_sources ${ZARNOTH_UPDATE_SIGN_SOURCE})
set_property(TARGET zarnoth_gs PROPERTY SOURCES ${gs_sources})
add_library(zarnoth_update_sign STATIC ${ZARNOTH_UPDATE_SIGN_SOURCE})
target_include_directories(zarnoth_update_sign PUBLIC ${CMAKE_SOURCE_DIR}/port/include)
set_target_properties(zarnoth_update_sign PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(zarnoth_common PUBLIC zarnoth_update_sign)

# The release key: only test programs trust the tests' key pair (tests/support/release_test_key.h).
# The test support hands it in whenever it starts the fake release service, and the whole-program
# update runs play a copy of the game that hands it in before main (zarnoth_test_key_game); only
# then is plain http from the loopback address fetched too. The game and the setup program never
# hold it, in any build: tools/check-release-key.sh checks them here and in tools/install.sh's build.
if(ZARNOTH_TESTS)
  add_executable(zarnoth_test_key_game ${CMAKE_SOURCE_DIR}/port/src/core/process_start.cpp
                 ${CMAKE_SOURCE_DIR}/src/main/main.cpp ${CMAKE_SOURCE_DIR}/tests/support/test_key_game/trust_test_key.cpp)
  target_include_directories(zarnoth_test_key_game PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(zarnoth_test_key_game PRIVATE zarnoth_all)
  target_link_options(zarnoth_test_key_game PRIVATE -Wl,--wrap=main -rdynamic)
  zarnoth_state_list(zarnoth_test_key_game)
  add_dependencies(test_update zarnoth_test_key_game)
  add_test(NAME programs_hold_no_test_release_key
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-release-key.sh ${CMAKE_BINARY_DIR})
  add_test(NAME release_key_check_finds_the_test_key
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/check_release_key_test.sh
                   ${CMAKE_SOURCE_DIR}/tools/check-release-key.sh $<TARGET_FILE:zarnoth_test_key_game>
                   ${CMAKE_BINARY_DIR}/test-tmp/check-release-key)
endif()
