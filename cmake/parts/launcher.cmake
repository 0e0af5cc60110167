# The launcher's core (launcher/*.cpp): the disc image reader and the installer's helpers, usable
# without a window. Host code: it keeps the position-independent default and never links the
# game side (zarnoth_game_side, zarnoth_all).
file(GLOB ZARNOTH_LAUNCHER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/launcher/*.cpp)
# The program's entry, its window and pages need the UI library: they form a library of their own.
set(ZARNOTH_SETUP_WINDOW_SOURCES ${CMAKE_SOURCE_DIR}/launcher/setup.cpp ${CMAKE_SOURCE_DIR}/launcher/setup_window.cpp
    ${CMAKE_SOURCE_DIR}/launcher/setup_pages.cpp)
list(REMOVE_ITEM ZARNOTH_LAUNCHER_SOURCES ${ZARNOTH_SETUP_WINDOW_SOURCES})
add_library(zarnoth_launcher_core STATIC ${ZARNOTH_LAUNCHER_SOURCES})
target_include_directories(zarnoth_launcher_core PUBLIC ${CMAKE_SOURCE_DIR})
# The switch registry (port/core/switches.h, header-only) names the game's switches the self-test sets.
target_include_directories(zarnoth_launcher_core PRIVATE ${CMAKE_SOURCE_DIR}/port/include)
# zlib inflates the language packs' entries; libzip reads the texture and Portuguese packs.
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZARNOTH_LAUNCHER_ZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(zarnoth_launcher_core PUBLIC zarnoth_common SDL3::SDL3 ZLIB::ZLIB PkgConfig::ZARNOTH_LAUNCHER_ZIP)
# Its archive lives in launcher/ so that libzarnoth_*.a at the top stay the game's libraries.
set_target_properties(zarnoth_launcher_core PROPERTIES POSITION_INDEPENDENT_CODE ON
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/launcher)

# A source checkout's setup script runs only in developer builds (and only when asked for); the
# release build (tools/install.sh, no tests) never runs one.
option(ZARNOTH_SETUP_SCRIPTS "Let the setup window run a source checkout's install.py" ${ZARNOTH_TESTS})
if(ZARNOTH_SETUP_SCRIPTS)
  target_compile_definitions(zarnoth_launcher_core PRIVATE ZARNOTH_SETUP_SCRIPTS)
endif()
list(APPEND ZARNOTH_FUZZ_EXTRA_LIBS zarnoth_launcher_core)
# The language pack benchmark runs the installer's unpack.
if(TARGET language_pack_bench)
  target_link_libraries(language_pack_bench PRIVATE zarnoth_launcher_core)
endif()

# The setup window on SDL 3 and the UI library; the window icon is read by the stb image library.
find_package(imgui 1.92 CONFIG REQUIRED HINTS ${ZARNOTH_DEPS_HINT})
find_path(ZARNOTH_SETUP_STB_INCLUDE stb_image.h PATH_SUFFIXES stb REQUIRED)
find_library(ZARNOTH_SETUP_STB_LIB stb REQUIRED)
add_library(zarnoth_setup_window STATIC ${ZARNOTH_SETUP_WINDOW_SOURCES})
target_include_directories(zarnoth_setup_window PRIVATE ${CMAKE_SOURCE_DIR}/port/include ${ZARNOTH_SETUP_STB_INCLUDE})
target_link_libraries(zarnoth_setup_window PUBLIC zarnoth_launcher_core zarnoth_ui_a11y imgui::imgui SDL3::SDL3
                      ${ZARNOTH_SETUP_STB_LIB})
set_target_properties(zarnoth_setup_window PROPERTIES POSITION_INDEPENDENT_CODE ON
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/launcher)
if(TARGET test_launcher)
  target_link_libraries(test_launcher PRIVATE zarnoth_setup_window)
endif()

# The platform services the speech layer (zarnoth_speech) calls, built as host code for the setup
# program: the switch lookup and the settings store, with the setup program's answers to its audio
# questions.
add_library(zarnoth_setup_speech STATIC
            ${CMAKE_SOURCE_DIR}/port/src/core/env.cpp ${CMAKE_SOURCE_DIR}/port/src/core/settings.cpp
            ${CMAKE_SOURCE_DIR}/launcher/main/setup_speech_host.cpp)
target_include_directories(zarnoth_setup_speech PRIVATE ${CMAKE_SOURCE_DIR}/port/include ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(zarnoth_setup_speech PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,zarnoth_speech>" SDL3::SDL3)
set_target_properties(zarnoth_setup_speech PROPERTIES POSITION_INDEPENDENT_CODE ON
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/launcher)

# The setup program: beside the game in the build folder, as in a release folder.
add_executable(Zarnoth-setup ${CMAKE_SOURCE_DIR}/launcher/main/setup_main.cpp)
# The speech layer and the services it calls refer to each other: both are linked whole.
target_link_libraries(Zarnoth-setup PRIVATE zarnoth_setup_window "$<LINK_LIBRARY:WHOLE_ARCHIVE,zarnoth_setup_speech>")
set_target_properties(Zarnoth-setup PROPERTIES POSITION_INDEPENDENT_CODE ON)

# A source build is a release folder too: the start-up data list is written beside the game when
# none is there (launcher/main/startup_list_main.cpp; a release's own list is kept). Run on every
# build of either program, so a deleted list comes back; never an output, so a clean keeps it.
add_executable(zarnoth_startup_list ${CMAKE_SOURCE_DIR}/launcher/main/startup_list_main.cpp)
# Only the list's header-only format: no library, so it builds alike in every kind of build.
target_include_directories(zarnoth_startup_list PRIVATE ${CMAKE_SOURCE_DIR}/common/include)
add_custom_target(zarnoth_startup_list_file COMMAND zarnoth_startup_list $<TARGET_FILE_DIR:Zarnoth>/Zarnoth.dat
                  VERBATIM)
add_dependencies(Zarnoth zarnoth_startup_list_file)
add_dependencies(Zarnoth-setup zarnoth_startup_list_file)

if(TARGET test_launcher)
  # The setup program with a test disc profile (tests/launcher/host), and the real one, for the
  # tests that run them as a user would.
  add_executable(setup_test_host ${CMAKE_SOURCE_DIR}/tests/launcher/host/setup_test_host.cpp)
  target_link_libraries(setup_test_host PRIVATE zarnoth_setup_window
                        "$<LINK_LIBRARY:WHOLE_ARCHIVE,zarnoth_setup_speech>")
  set_target_properties(setup_test_host PROPERTIES POSITION_INDEPENDENT_CODE ON
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/support)
  add_dependencies(test_launcher setup_test_host Zarnoth-setup)
  target_compile_definitions(test_launcher PRIVATE ZARNOTH_SETUP_EXE="$<TARGET_FILE:Zarnoth-setup>"
                             ZARNOTH_SETUP_TEST_HOST="$<TARGET_FILE:setup_test_host>")
endif()
