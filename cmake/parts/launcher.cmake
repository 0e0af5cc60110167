# The launcher's core (launcher/*.cpp): the disc image reader and the installer's helpers, usable
# without a window. Host code: it keeps the position-independent default and never links the
# game side (zarnoth_game_side, zarnoth_all).
find_package(SDL3 REQUIRED CONFIG)
file(GLOB ZARNOTH_LAUNCHER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/launcher/*.cpp)
add_library(zarnoth_launcher_core STATIC ${ZARNOTH_LAUNCHER_SOURCES})
target_include_directories(zarnoth_launcher_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zarnoth_launcher_core PUBLIC SDL3::SDL3)
set_target_properties(zarnoth_launcher_core PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(TARGET test_launcher)
  target_link_libraries(test_launcher PRIVATE zarnoth_launcher_core)
endif()
list(APPEND ZARNOTH_FUZZ_EXTRA_LIBS zarnoth_launcher_core)
