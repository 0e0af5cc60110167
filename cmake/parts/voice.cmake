# Voice chat's WebRTC peers load libdatachannel at run time from the program's lib/ folder
# (port/src/voice). Its tests use the tag room's stand-in library (cmake/parts/tag_rtc.cmake): the
# full one, the one without media tracks and the one refusing every connection; the whole-program
# runs copy the full one into each game folder's lib/.
if(TARGET test_voice)
  add_dependencies(test_voice fake_datachannel fake_datachannel_no_track fake_datachannel_fail)
  target_compile_definitions(test_voice PRIVATE FAKE_DATACHANNEL="$<TARGET_FILE:fake_datachannel>"
                             FAKE_DATACHANNEL_NO_TRACK="$<TARGET_FILE:fake_datachannel_no_track>"
                             FAKE_DATACHANNEL_FAIL="$<TARGET_FILE:fake_datachannel_fail>")
endif()
# The self-test's and the gameplay fixture's fixed room keys exist only in builds with tests: a
# release build's copies meet in a test room only by a key the test hands them.
if(ZARNOTH_TESTS)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/port/src/voice/voice_selftest.cpp PROPERTIES
                              COMPILE_DEFINITIONS ZARNOTH_VOICE_FIXTURE_KEYS)
endif()
