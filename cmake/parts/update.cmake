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

# Builds with tests verify downloads with the test key pair (tests/support/release_service.h) and
# may fetch plain http from the loopback address; a release build carries no update key until its
# signer gives one, so it offers manual downloads, and speaks https only.
if(ZARNOTH_TESTS)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/port/src/update/net_update.cpp
                              ${CMAKE_SOURCE_DIR}/port/src/update/update_http.cpp
                              PROPERTIES COMPILE_DEFINITIONS ZARNOTH_UPDATE_TESTS)
endif()
