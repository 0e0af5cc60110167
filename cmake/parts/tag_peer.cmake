# The peer room's tests bind the WebRTC library stand-in of cmake/parts/tag_rtc.cmake from a
# program folder of their own; the whole-program run starts copies of the test program.
if(TARGET test_tag_peer)
  add_dependencies(test_tag_peer fake_datachannel)
  target_compile_definitions(test_tag_peer PRIVATE FAKE_DATACHANNEL="$<TARGET_FILE:fake_datachannel>")
endif()
