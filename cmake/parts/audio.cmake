# The audio engine (port/src/audio/snd_*) plays through SDL 3's audio streams and miniaudio, both from
# the dependency prefix. miniaudio is one header: its implementation is compiled once here as
# host code (position-independent, without the game-side flags) and linked into every program
# that links the layers.
find_package(miniaudio 0.11 REQUIRED CONFIG HINTS ${ZARNOTH_DEPS_HINT})

set(miniaudio_impl ${CMAKE_BINARY_DIR}/generated/miniaudio_impl.c)
file(CONFIGURE OUTPUT ${miniaudio_impl} CONTENT "#define MINIAUDIO_IMPLEMENTATION\n#include <miniaudio.h>\n")
add_library(miniaudio_impl STATIC ${miniaudio_impl})
target_link_libraries(miniaudio_impl PUBLIC miniaudio::miniaudio)
target_compile_options(miniaudio_impl PRIVATE -w)
# The library's one large unit: undefined-behaviour checks inside it cost more to build than all
# our audio code and report nothing of ours; address checks stay.
if(ZARNOTH_ASAN)
  target_compile_options(miniaudio_impl PRIVATE -fno-sanitize=undefined)
endif()
# Its archive lives apart from the game's libraries (libzarnoth_*.a at the top).
set_target_properties(miniaudio_impl PROPERTIES POSITION_INDEPENDENT_CODE ON
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/third_party)

target_link_libraries(zarnoth_gs PUBLIC miniaudio::miniaudio)
target_link_libraries(zarnoth_all INTERFACE miniaudio_impl SDL3::SDL3)

# The audio tests write WAV, FLAC and MP3 files with libsndfile (Debian's libsndfile1-dev).
if(TARGET test_audio)
  target_link_libraries(test_audio PRIVATE sndfile)
endif()
# The effect benchmark writes its 60 s MP3 clip with libsndfile.
if(TARGET se_bench)
  target_link_libraries(se_bench PRIVATE sndfile)
endif()
