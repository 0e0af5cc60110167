# Vector unit 0 library: built at -O2 whatever the build type, since models and effects run its
# instruction sequences thousands of times a frame.
file(GLOB ZARNOTH_VU0_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/vu0/vu0_*.cpp)
set_source_files_properties(${ZARNOTH_VU0_SOURCES} PROPERTIES COMPILE_OPTIONS "-O2")
