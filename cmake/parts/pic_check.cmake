# Only targets that link zarnoth_game_side are position-dependent: a target without it (the
# launcher, third-party code) keeps the host's position-independent default. The probe is
# built both ways; tools/check-pic.sh reads the objects and programs.
if(ZARNOTH_TESTS)
  set(probe ${CMAKE_SOURCE_DIR}/cmake/probes/pic_probe.cpp)
  add_library(zarnoth_pic_probe_plain OBJECT ${probe})
  add_executable(zarnoth_pic_probe_plain_exe $<TARGET_OBJECTS:zarnoth_pic_probe_plain>)
  add_library(zarnoth_pic_probe_game OBJECT ${probe})
  target_link_libraries(zarnoth_pic_probe_game PRIVATE zarnoth_game_side)
  add_executable(zarnoth_pic_probe_game_exe $<TARGET_OBJECTS:zarnoth_pic_probe_game>)
  target_link_libraries(zarnoth_pic_probe_game_exe PRIVATE zarnoth_game_side)
  add_test(NAME targets_without_game_side_are_position_independent
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-pic.sh
                   "$<TARGET_OBJECTS:zarnoth_pic_probe_plain>" $<TARGET_FILE:zarnoth_pic_probe_plain_exe>
                   "$<TARGET_OBJECTS:zarnoth_pic_probe_game>" $<TARGET_FILE:zarnoth_pic_probe_game_exe>)
endif()
