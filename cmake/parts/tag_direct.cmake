# The direct link's two-process run: tag_direct_peer is one player's program, copied by each run
# into a folder with the WebRTC library stand-in (cmake/parts/tag_rtc.cmake) in lib/.
if(ZARNOTH_TESTS)
  add_executable(tag_direct_peer ${CMAKE_SOURCE_DIR}/tests/tag_direct/peer/direct_peer_main.cpp)
  target_compile_options(tag_direct_peer PRIVATE ${ZARNOTH_TEST_CODE_OPTIONS})
  target_link_libraries(tag_direct_peer PRIVATE zarnoth_all)
  set_target_properties(tag_direct_peer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/support)
endif()
if(TARGET test_tag_direct)
  add_dependencies(test_tag_direct fake_datachannel tag_direct_peer)
  target_compile_definitions(test_tag_direct PRIVATE FAKE_DATACHANNEL="$<TARGET_FILE:fake_datachannel>"
                             TAG_DIRECT_PEER="$<TARGET_FILE:tag_direct_peer>")
endif()
