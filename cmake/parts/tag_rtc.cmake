# The tag room's WebRTC transports load libdatachannel at run time from the program's lib/ folder
# (port/src/tagnet). The tests use our own stand-in built from the same declaration
# (port/tagnet/rtc_api.h): the full one, one lacking rtcGetSelectedCandidatePair (an old
# library), one lacking rtcAddTrackEx (no media tracks, for voice chat's tests) and one refusing
# every connection, channel and track. Each lands as libdatachannel.so in a
# folder of its own under the build's support/, never beside the game, where a release's own
# library goes. tag_rtc_peer is the two-process run's program; each run copies it into a folder
# with the stand-in in lib/. Host code: no game-side flags for the stand-in.
if(ZARNOTH_TESTS)
  set(ZARNOTH_FAKE_RTC_SOURCE ${CMAKE_SOURCE_DIR}/tests/tag_rtc/fake_lib/fake_datachannel.cpp)
  foreach(variant fake_datachannel fake_datachannel_no_pair fake_datachannel_no_track fake_datachannel_fail)
    add_library(${variant} SHARED ${ZARNOTH_FAKE_RTC_SOURCE})
    target_include_directories(${variant} PRIVATE ${CMAKE_SOURCE_DIR}/port/include)
    target_link_libraries(${variant} PRIVATE Threads::Threads)
    # Its thread runs for the rest of the process: an unload must not unmap its code.
    target_link_options(${variant} PRIVATE -Wl,-z,nodelete)
    set_target_properties(${variant} PROPERTIES OUTPUT_NAME datachannel NO_SONAME ON CXX_VISIBILITY_PRESET hidden
                          POSITION_INDEPENDENT_CODE ON LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/support/${variant})
  endforeach()
  target_compile_definitions(fake_datachannel_no_pair PRIVATE FAKE_DATACHANNEL_NO_PAIR)
  target_compile_definitions(fake_datachannel_no_track PRIVATE FAKE_DATACHANNEL_NO_TRACK)
  target_compile_definitions(fake_datachannel_fail PRIVATE FAKE_DATACHANNEL_FAIL_CREATE)

  add_executable(tag_rtc_peer ${CMAKE_SOURCE_DIR}/tests/tag_rtc/peer/rtc_peer_main.cpp)
  target_compile_options(tag_rtc_peer PRIVATE ${ZARNOTH_TEST_CODE_OPTIONS})
  target_link_libraries(tag_rtc_peer PRIVATE zarnoth_all)
  set_target_properties(tag_rtc_peer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/support)
endif()

if(TARGET test_tag_rtc)
  add_dependencies(test_tag_rtc fake_datachannel fake_datachannel_no_pair fake_datachannel_fail tag_rtc_peer)
  target_compile_definitions(test_tag_rtc PRIVATE FAKE_DATACHANNEL="$<TARGET_FILE:fake_datachannel>"
                             FAKE_DATACHANNEL_NO_PAIR="$<TARGET_FILE:fake_datachannel_no_pair>"
                             FAKE_DATACHANNEL_FAIL="$<TARGET_FILE:fake_datachannel_fail>"
                             TAG_RTC_PEER="$<TARGET_FILE:tag_rtc_peer>")
endif()
