# The launcher's core (launcher/*.cpp): the disc image reader and the installer's helpers, usable
# without a window. Host code: it keeps the position-independent default and never links the
# game side (zarnoth_game_side, zarnoth_all).
file(GLOB ZARNOTH_LAUNCHER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/launcher/*.cpp)
add_library(zarnoth_launcher_core STATIC ${ZARNOTH_LAUNCHER_SOURCES})
target_include_directories(zarnoth_launcher_core PUBLIC ${CMAKE_SOURCE_DIR})
# The switch registry (port/switches.h, header-only) names the game's switches the self-test sets.
target_include_directories(zarnoth_launcher_core PRIVATE ${CMAKE_SOURCE_DIR}/port/include)
target_link_libraries(zarnoth_launcher_core PUBLIC zarnoth_common SDL3::SDL3)
# Its archive lives in launcher/ so that libzarnoth_*.a at the top stay the game's libraries.
set_target_properties(zarnoth_launcher_core PROPERTIES POSITION_INDEPENDENT_CODE ON
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/launcher)

if(TARGET test_launcher)
  target_link_libraries(test_launcher PRIVATE zarnoth_launcher_core)
endif()
list(APPEND ZARNOTH_FUZZ_EXTRA_LIBS zarnoth_launcher_core)

# The setup program: beside the game in the build folder, as in a release folder.
add_executable(Zarnoth-setup ${CMAKE_SOURCE_DIR}/launcher/main/setup_main.cpp)
target_link_libraries(Zarnoth-setup PRIVATE zarnoth_launcher_core)
set_target_properties(Zarnoth-setup PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(TARGET test_launcher)
  # The setup program with a test disc profile (tests/launcher/host), and the real one, for the
  # tests that run them as a user would.
  add_executable(setup_test_host ${CMAKE_SOURCE_DIR}/tests/launcher/host/setup_test_host.cpp)
  target_link_libraries(setup_test_host PRIVATE zarnoth_launcher_core)
  set_target_properties(setup_test_host PROPERTIES POSITION_INDEPENDENT_CODE ON
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/support)
  add_dependencies(test_launcher setup_test_host Zarnoth-setup)
  target_compile_definitions(test_launcher PRIVATE ZARNOTH_SETUP_EXE="$<TARGET_FILE:Zarnoth-setup>"
                             ZARNOTH_SETUP_TEST_HOST="$<TARGET_FILE:setup_test_host>")
endif()
