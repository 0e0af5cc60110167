# The speech layer (port/speech/: output, phrase tables, keys and cues) is host code that both
# programs link, as zarnoth_common is: position-independent, without the game-side flags. It calls
# the platform's settings store, switch lookup and audio answers, which the game takes from its
# layers and the setup program from its own host builds (zarnoth_setup_speech, launcher.cmake).
file(GLOB ZARNOTH_SPEECH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/port/speech/*.cpp)
add_library(zarnoth_speech STATIC ${ZARNOTH_SPEECH_SOURCES})
target_include_directories(zarnoth_speech PUBLIC ${CMAKE_SOURCE_DIR}/port/include)
target_link_libraries(zarnoth_speech PUBLIC SDL3::SDL3 Threads::Threads)
set_target_properties(zarnoth_speech PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Linked whole like the layers, so no placeholder of another layer can stand in for it.
target_link_libraries(zarnoth_all INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,zarnoth_speech>")
list(APPEND ZARNOTH_FUZZ_LIBS zarnoth_speech)

# The screen-reader stand-in for the tests: our own "libprism.so" with the entry points of
# port/a11y/prism_api.h. It stays out of the game's folder, where a player's own library goes. A second
# build lacks one entry point, for the tests of a broken library. Its voice back end speaks through
# espeak-ng (Debian's libespeak-ng-dev). Host code: no game-side flags.
if(ZARNOTH_TESTS)
  find_path(ZARNOTH_ESPEAK_INCLUDE espeak-ng/speak_lib.h REQUIRED)
  find_library(ZARNOTH_ESPEAK_LIB espeak-ng REQUIRED)
  file(GLOB ZARNOTH_PRISM_STAND_IN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/port/prism/*.cpp)
  foreach(variant prism_stand_in prism_stand_in_no_speak)
    add_library(${variant} SHARED ${ZARNOTH_PRISM_STAND_IN_SOURCES})
    target_include_directories(${variant} PRIVATE ${CMAKE_SOURCE_DIR}/port/include ${ZARNOTH_ESPEAK_INCLUDE})
    target_link_libraries(${variant} PRIVATE ${ZARNOTH_ESPEAK_LIB} Threads::Threads)
    set_target_properties(${variant} PROPERTIES OUTPUT_NAME prism NO_SONAME ON CXX_VISIBILITY_PRESET hidden
                          POSITION_INDEPENDENT_CODE ON)
  endforeach()
  set_target_properties(prism_stand_in PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/support/prism)
  set_target_properties(prism_stand_in_no_speak PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/support/no_speak)
  target_compile_definitions(prism_stand_in_no_speak PRIVATE PRISM_STANDIN_NO_SPEAK)
endif()

if(TARGET test_speech)
  add_dependencies(test_speech prism_stand_in prism_stand_in_no_speak)
  target_compile_definitions(test_speech PRIVATE PRISM_STAND_IN="$<TARGET_FILE:prism_stand_in>"
                             PRISM_STAND_IN_NO_SPEAK="$<TARGET_FILE:prism_stand_in_no_speak>")
endif()

# The overlay's widget reader: the UI library's item hooks and our text hook (tools/deps/patches/imgui).
find_package(imgui 1.92 CONFIG REQUIRED HINTS ${ZARNOTH_DEPS_HINT})
add_library(zarnoth_ui_a11y STATIC ${CMAKE_SOURCE_DIR}/port/ui_a11y/ui_a11y.cpp)
target_include_directories(zarnoth_ui_a11y PUBLIC ${CMAKE_SOURCE_DIR}/port/include ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(zarnoth_ui_a11y PUBLIC imgui::imgui SDL3::SDL3)
if(TARGET test_speech)
  target_link_libraries(test_speech PRIVATE zarnoth_ui_a11y)
endif()
