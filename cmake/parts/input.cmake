# Host input (port/src/gs/gs_input*.cpp): SDL 3's gamepads, keyboard, clipboard and URL opening,
# from the dependency prefix. The community invite page the online screens open is a build setting.
if(DEFINED ENV{ZARNOTH_DEPS_PREFIX})
  set(ZARNOTH_INPUT_DEPS_HINT $ENV{ZARNOTH_DEPS_PREFIX})
else()
  set(ZARNOTH_INPUT_DEPS_HINT /opt/zarnoth-deps)
endif()
find_package(SDL3 REQUIRED CONFIG HINTS ${ZARNOTH_INPUT_DEPS_HINT})
target_link_libraries(zarnoth_gs PUBLIC SDL3::SDL3)
set(ZARNOTH_COMMUNITY_URL "" CACHE STRING "The community invite page the online screens open")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/port/src/gs/gs_input_text.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS "ZARNOTH_COMMUNITY_URL=\"${ZARNOTH_COMMUNITY_URL}\"")
