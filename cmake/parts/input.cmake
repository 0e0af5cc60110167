# Host input (port/src/gs/input/gs_input*.cpp): the community invite page the online screens open is a
# build setting.
set(ZARNOTH_COMMUNITY_URL "" CACHE STRING "The community invite page the online screens open")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/port/src/gs/input/gs_input_text.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS "ZARNOTH_COMMUNITY_URL=\"${ZARNOTH_COMMUNITY_URL}\"")
