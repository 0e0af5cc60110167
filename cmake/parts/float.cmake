# Console float operations: the maths is built at -O2 whatever the build type, since every
# float operation of the game is a call into it.
set(ZARNOTH_FLOAT_SOURCES
    ${CMAKE_SOURCE_DIR}/port/src/fpu.cpp
    ${CMAKE_SOURCE_DIR}/port/src/fpu_fast.cpp)
set_source_files_properties(${ZARNOTH_FLOAT_SOURCES} PROPERTIES COMPILE_OPTIONS "-O2")
