# Region lists for memory snapshots (port/src/netplay/state.cpp): every game-side link gathers the
# game layer's writable data into .game_data and .game_bss (port/tools/game_sections.ld), and
# make_state writes "<program>.mem" beside the game and the programs whose tests take snapshots.
target_link_options(zarnoth_game_side INTERFACE "-Wl,-T,${CMAKE_SOURCE_DIR}/port/tools/game_sections.ld")
set_property(TARGET zarnoth_game_side APPEND PROPERTY INTERFACE_LINK_DEPENDS ${CMAKE_SOURCE_DIR}/port/tools/game_sections.ld)
add_executable(make_state ${CMAKE_SOURCE_DIR}/port/tools/make_state.cpp)

function(zarnoth_state_list target)
  add_dependencies(${target} make_state)
  add_custom_command(TARGET ${target} POST_BUILD COMMAND make_state $<TARGET_FILE:${target}>
                     COMMENT "Region list of ${target}" VERBATIM)
endfunction()

zarnoth_state_list(Zarnoth)
foreach(target test_net test_tag_net state_bench)
  if(TARGET ${target})
    zarnoth_state_list(${target})
  endif()
endforeach()
target_include_directories(make_state PRIVATE ${CMAKE_SOURCE_DIR}/common/include)
