# Console float operations: the maths is built at -O2 whatever the build type, since every
# float operation of the game is a call into it.
set(ZARNOTH_FLOAT_SOURCES
    ${CMAKE_SOURCE_DIR}/port/src/fpu/fpu.cpp
    ${CMAKE_SOURCE_DIR}/port/src/fpu/fpu_fast.cpp
    ${CMAKE_SOURCE_DIR}/port/src/fpu/fpu_vu_seq.cpp
    ${CMAKE_SOURCE_DIR}/port/src/fpu/float_bridge.cpp
    ${CMAKE_SOURCE_DIR}/port/src/fpu/mathf.cpp)
set_source_files_properties(${ZARNOTH_FLOAT_SOURCES} PROPERTIES COMPILE_OPTIONS "-O2")

# newlib's single-precision maths library, built from Debian's newlib-source tarball as game
# code: each source file is compiled as C++ with `float` standing for the console float type
# (port/src/fpu/newlib/newlib_float.h). Only the build folder holds newlib's files.
file(GLOB ZARNOTH_NEWLIB_TARBALL_FOUND CONFIGURE_DEPENDS /usr/src/newlib/newlib-*.tar.xz /usr/src/newlib-*.tar.xz)
set(ZARNOTH_NEWLIB_TARBALL_DEFAULT "")
if(ZARNOTH_NEWLIB_TARBALL_FOUND)
  list(SORT ZARNOTH_NEWLIB_TARBALL_FOUND)
  list(GET ZARNOTH_NEWLIB_TARBALL_FOUND -1 ZARNOTH_NEWLIB_TARBALL_DEFAULT)
endif()
set(ZARNOTH_NEWLIB_TARBALL "${ZARNOTH_NEWLIB_TARBALL_DEFAULT}" CACHE FILEPATH "newlib source tarball")
if(NOT EXISTS "${ZARNOTH_NEWLIB_TARBALL}")
  message(FATAL_ERROR "newlib's source tarball was not found (Debian package newlib-source); "
                      "set ZARNOTH_NEWLIB_TARBALL to its path")
endif()

set(ZARNOTH_NEWLIB_MATH ef_acos ef_asin ef_atan2 ef_pow ef_sqrt ef_rem_pio2 kf_cos kf_sin kf_tan
    kf_rem_pio2 sf_sin sf_cos sf_tan sf_atan sf_floor sf_fabs)
set(ZARNOTH_NEWLIB_COMMON sf_copysign sf_scalbn sf_nan)
set(newlib_dir ${CMAKE_BINARY_DIR}/newlib)
set(newlib_stamp ${newlib_dir}/unpacked.stamp)
set(patterns */newlib/libm/common/fdlibm.h)
foreach(f ${ZARNOTH_NEWLIB_MATH})
  list(APPEND patterns */newlib/libm/math/${f}.c)
endforeach()
foreach(f ${ZARNOTH_NEWLIB_COMMON})
  list(APPEND patterns */newlib/libm/common/${f}.c)
endforeach()
# Unpacked again when the tarball or the list of files changes.
file(SHA256 "${ZARNOTH_NEWLIB_TARBALL}" newlib_hash)
set(newlib_hash "${newlib_hash} ${patterns}")
if(EXISTS ${newlib_stamp})
  file(READ ${newlib_stamp} newlib_stamp_hash)
endif()
if(NOT "${newlib_stamp_hash}" STREQUAL "${newlib_hash}")
  file(REMOVE_RECURSE ${newlib_dir})
  file(ARCHIVE_EXTRACT INPUT "${ZARNOTH_NEWLIB_TARBALL}" DESTINATION ${newlib_dir} PATTERNS ${patterns})
  file(WRITE ${newlib_stamp} "${newlib_hash}")
endif()
file(GLOB newlib_libm CONFIGURE_DEPENDS LIST_DIRECTORIES true ${newlib_dir}/*/newlib/libm)
if(NOT newlib_libm)
  message(FATAL_ERROR "newlib's libm sources are missing from ${ZARNOTH_NEWLIB_TARBALL}")
endif()

set(newlib_wrappers)
foreach(f ${ZARNOTH_NEWLIB_MATH} ${ZARNOTH_NEWLIB_COMMON})
  list(FIND ZARNOTH_NEWLIB_MATH ${f} in_math)
  if(in_math GREATER -1)
    set(src ${newlib_libm}/math/${f}.c)
  else()
    set(src ${newlib_libm}/common/${f}.c)
  endif()
  set(wrapper ${CMAKE_BINARY_DIR}/generated/newlib/nl_${f}.cpp)
  file(CONFIGURE OUTPUT ${wrapper} CONTENT
       "// Generated: newlib's ${f}.c built as game code.\n#include \"newlib_prelude.h\"\nnamespace newlib {\n#include \"${src}\"\n}\n")
  list(APPEND newlib_wrappers ${wrapper})
endforeach()
target_sources(zarnoth_platform PRIVATE ${newlib_wrappers})
set_source_files_properties(${newlib_wrappers} PROPERTIES
    COMPILE_OPTIONS "-O2;-w;-iquote;${newlib_libm}/common;-iquote;${CMAKE_SOURCE_DIR}/port/src/fpu/newlib;-I${CMAKE_SOURCE_DIR}/port/src/fpu/newlib")

# Game code does no host float arithmetic: sources and compiled objects are checked.
if(ZARNOTH_TESTS)
  add_test(NAME game_code_has_no_host_floats
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-game-floats.sh ${CMAKE_BINARY_DIR})
endif()
