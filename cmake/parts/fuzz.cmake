# Fuzz targets: one per reader of outside data, fuzz/<name>_fuzz.cpp (see docs/ARCHITECTURE.md).
# With ZARNOTH_FUZZ=ON (clang only) each becomes a libFuzzer program fuzz_<name>, and the game's
# libraries are built with coverage for it; tools/fuzz.sh builds build-fuzz/ this way. In the
# normal build with tests, every target joins one replay program, fuzz_replay, which picks the
# target by name (each file's entry is named after its target, see fuzz_support.h): the game is
# linked once, not once per target. ctest runs each target (fuzz_replay_<name>) over its seed
# corpus (written by fuzz_make_seeds into the build folder) and its saved crash inputs
# (fuzz/crashes/<name>/).
option(ZARNOTH_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(ZARNOTH_FUZZ AND ZARNOTH_TSAN)
  message(FATAL_ERROR "ZARNOTH_FUZZ builds with the address checks: it excludes ZARNOTH_TSAN")
endif()

# The game's libraries, built with coverage in the fuzz build; every target links them whole
# through zarnoth_all (so real definitions beat placeholders). The audio library's decoders are
# instrumented too: users' songs and clips reach them.
set(ZARNOTH_FUZZ_LIBS zarnoth_platform zarnoth_gs zarnoth_game zarnoth_devtest zarnoth_common zarnoth_tagroom miniaudio_impl)
# Host-side libraries (not part of zarnoth_all) that other parts add for their fuzz targets; every
# target links them too, and the fuzz build gives them coverage (list(APPEND ZARNOTH_FUZZ_EXTRA_LIBS ...)).

function(zarnoth_fuzz_targets)
  set(libs)
  foreach(lib ${ZARNOTH_FUZZ_LIBS} ${ZARNOTH_FUZZ_EXTRA_LIBS})
    if(TARGET ${lib})
      list(APPEND libs ${lib})
    endif()
  endforeach()
  # The thread checker's build has no replays: the readers run on one thread, and the address
  # checks' build replays them.
  if(NOT libs OR NOT (ZARNOTH_FUZZ OR ZARNOTH_TESTS) OR (ZARNOTH_TSAN AND NOT ZARNOTH_FUZZ))
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/fuzz)
  file(GLOB targets CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
  set(link zarnoth_all)
  foreach(lib ${ZARNOTH_FUZZ_EXTRA_LIBS})
    if(TARGET ${lib})
      list(APPEND link ${lib})
    endif()
  endforeach()
  set(seeds ${CMAKE_BINARY_DIR}/fuzz-seeds)

  if(ZARNOTH_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "ZARNOTH_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    set(san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    foreach(lib ${libs})
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link ${san})
    endforeach()
    # The console arithmetic (vector unit, single floats) and the ordering table's reset run in
    # every frame of every effect target. Tracing their comparisons tells the fuzzer nothing about
    # the data it feeds and took half of each run; their branches are still counted.
    file(GLOB quiet ${CMAKE_SOURCE_DIR}/src/vu0/*.cpp ${CMAKE_SOURCE_DIR}/port/src/fpu/*.cpp
         ${CMAKE_SOURCE_DIR}/src/gfx/ot.cpp)
    set_source_files_properties(${quiet} PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
    # The arithmetic works on values in registers and on the caller's vectors, never on the data
    # being read (that lies in the fixed memory image, which the address checks do not cover).
    # Checking each of its loads and stores took a third of a frame of the effect targets.
    file(GLOB arith ${CMAKE_SOURCE_DIR}/src/vu0/*.cpp ${CMAKE_SOURCE_DIR}/port/src/fpu/*.cpp)
    set_property(SOURCE ${arith} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=address)
    set(main_opts -fsanitize=fuzzer ${san})
    set(tool_opts -fsanitize=fuzzer-no-link ${san})
    set(tool_link_opts ${tool_opts})
  else()
    # The replay program and the seed maker are test code (see ZARNOTH_TEST_CODE_OPTIONS).
    set(main_opts)
    set(tool_opts ${ZARNOTH_TEST_CODE_OPTIONS})
    # Links keep the build's sanitizer runtimes: the game code linked in is instrumented.
    set(tool_link_opts)
  endif()

  add_library(zarnoth_fuzz_support STATIC ${dir}/fuzz_support.cpp)
  target_link_libraries(zarnoth_fuzz_support PUBLIC zarnoth_all)
  # The GS targets share the chip's own chain rules (its private headers), as the tests do.
  target_include_directories(zarnoth_fuzz_support PUBLIC ${CMAKE_SOURCE_DIR}/port/src)
  target_compile_options(zarnoth_fuzz_support PRIVATE ${tool_opts})

  add_executable(fuzz_make_seeds ${dir}/make_seeds.cpp)
  target_compile_options(fuzz_make_seeds PRIVATE ${tool_opts})
  target_link_options(fuzz_make_seeds PRIVATE ${tool_link_opts})
  target_link_libraries(fuzz_make_seeds PRIVATE ${link} zarnoth_fuzz_support)
  add_custom_command(OUTPUT ${seeds}/made.stamp
                     COMMAND ${CMAKE_COMMAND} -E rm -rf ${seeds}
                     COMMAND fuzz_make_seeds ${seeds}
                     COMMAND ${CMAKE_COMMAND} -E touch ${seeds}/made.stamp
                     DEPENDS fuzz_make_seeds VERBATIM)
  add_custom_target(fuzz_seeds ALL DEPENDS ${seeds}/made.stamp)

  set(all)
  set(declarations)
  set(entries)
  foreach(src ${targets})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${name})
    if(ZARNOTH_FUZZ)
      add_executable(fuzz_${name} ${src})
      target_compile_options(fuzz_${name} PRIVATE ${main_opts})
      target_link_options(fuzz_${name} PRIVATE ${main_opts})
      target_link_libraries(fuzz_${name} PRIVATE ${link} zarnoth_fuzz_support)
      add_dependencies(fuzz_${name} fuzz_seeds)
      list(APPEND all fuzz_${name})
    else()
      set_source_files_properties(${src} PROPERTIES COMPILE_DEFINITIONS FUZZ_NAME=${name})
      string(APPEND declarations "extern \"C\" int FuzzTestOneInput_${name}(const u8 *, size_t);\n"
             "extern \"C\" __attribute__((weak)) int FuzzInitialize_${name}(int *, char ***);\n")
      string(APPEND entries "    {\"${name}\", FuzzTestOneInput_${name}, FuzzInitialize_${name}},\n")
      add_test(NAME fuzz_replay_${name}
               COMMAND fuzz_replay ${name} ${seeds}/${name} ${dir}/crashes/${name})
    endif()
  endforeach()
  if(NOT ZARNOTH_FUZZ)
    # A target without set-up leaves its initialize undefined: the weak reference reads as null.
    set(table ${CMAKE_BINARY_DIR}/generated/fuzz_replay_targets.cpp)
    file(CONFIGURE OUTPUT ${table} @ONLY CONTENT
"// Generated by cmake/parts/fuzz.cmake from fuzz/*_fuzz.cpp.
#include \"fuzz_replay_targets.h\"

@declarations@
const FuzzReplayTarget kFuzzReplayTargets[] = {
@entries@};
const size_t kFuzzReplayTargetCount = sizeof kFuzzReplayTargets / sizeof kFuzzReplayTargets[0];
")
    add_executable(fuzz_replay ${targets} ${dir}/replay_main.cpp ${table})
    target_compile_definitions(fuzz_replay PRIVATE ZARNOTH_FUZZ_REPLAY)
    target_compile_options(fuzz_replay PRIVATE ${tool_opts})
    target_include_directories(fuzz_replay PRIVATE ${dir})
    target_link_libraries(fuzz_replay PRIVATE ${link} zarnoth_fuzz_support)
    add_dependencies(fuzz_replay fuzz_seeds)
    set(all fuzz_replay)
  endif()
  add_custom_target(fuzz_all DEPENDS ${all} fuzz_seeds)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zarnoth_fuzz_targets)
